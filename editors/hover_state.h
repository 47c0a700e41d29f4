// The editors' hover state: while the user scrolls a view by its bars or
// the wheel, the editors redraw only what moves; four seconds after the
// last scroll the frame timer ends the state and the views are drawn whole
// again. User-interface thread only.
#pragma once
#include <cstdint>

// How long the state lasts after the last scroll, in platform ticks.
constexpr uint32_t kHoverStateTicks = 240;

// State 1 begins (or restarts) the state at the current tick; state 0 ends
// it, and with redraw set the Graphic Editor is drawn whole again.
void SetHoverState(int16_t state, int16_t redraw);
// Counts the state's time again from the current tick without beginning
// it (the end of a scroll: the views stay light for the full time after).
void RestartHoverTick();
// True from the start of the state until it is ended.
bool IsHoverStateOn();
// The tick at which the state last began.
uint32_t HoverStateStartTick();
// True while fewer than kHoverStateTicks have passed since the state last
// began (even when it was ended early), otherwise whether it is on.
bool IsHoverActive();
