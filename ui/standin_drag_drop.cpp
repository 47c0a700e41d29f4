// STAND-IN(drag_drop): nothing can be dropped on a window until drag and
// drop fills gDropTargets, so no target is registered.
#include "ui/window_hooks.h"

namespace {

void* RegisterDropTargetStandIn(HWND) { return nullptr; }

}  // namespace

DropTargetHooks gDropTargets = {RegisterDropTargetStandIn};
