// STAND-IN(scroll_bars): no scroll-bar control exists until its owner fills
// gScrollBarControls; a window without its scroll bars still shows and
// draws, so none is made. Without the custom drawing every control is drawn
// by the system: none has a drawing state and none needs its look set.
#include "ui/window_hooks.h"

namespace {

HWND CreateScrollBarControlStandIn(TbPort*, int16_t) { return 0; }
int16_t GetScrollBarStateStandIn(HWND) { return 0; }
void SetCustomButtonCheckedStandIn(HWND, int16_t) {}

}  // namespace

ScrollBarControlHooks gScrollBarControls = {
    CreateScrollBarControlStandIn,
    GetScrollBarStateStandIn,
    SetCustomButtonCheckedStandIn,
};
