// STAND-IN(scroll_bars): no scroll-bar control exists until its owner fills
// gScrollBarControls; a window without its scroll bars still shows and
// draws, so none is made.
#include "ui/window_hooks.h"

namespace {

HWND CreateScrollBarControlStandIn(TbPort*, int16_t) { return 0; }

}  // namespace

ScrollBarControlHooks gScrollBarControls = {CreateScrollBarControlStandIn};
