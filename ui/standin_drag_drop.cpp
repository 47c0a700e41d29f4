// STAND-IN(drag_drop): nothing can be dropped on a window until drag and
// drop fills gDropTargets, so no target is registered and no drag is ever
// over the program.
#include "ui/window_hooks.h"

namespace {

void* RegisterDropTargetStandIn(HWND) { return nullptr; }
bool IsDragOverProgramStandIn() { return false; }

}  // namespace

DropTargetHooks gDropTargets = {RegisterDropTargetStandIn, IsDragOverProgramStandIn};
