// The help tags: the program's one tooltip, which shows the help text of
// the part of a window the pointer rests over and follows the pointer.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// Makes the program's one tooltip at start-up: topmost, tracking the frame
// window, at most 400 pixels wide, transparent to hit testing.
void CreateToolTipWindow();
// The tooltip; 0 before it is made.
HWND ToolTipWindow();
// Hides the tip (until the pointer finds a part again); with update, the
// tooltip is asked to update too.
void HideToolTip(bool update);
// Hides the tip for a press or a change of focus; the main loop and the
// frame window hand it every message they receive. Always 0.
LRESULT HideTooltipOnClick(UINT message);
// Replaces the tip's text (the tags a window places itself).
void SetToolTipText(const char* text);
// Advances the tooltip's timing with the current platform tick (1/60 s):
// the tip shows once the pointer has rested for more than 100 ticks, then
// follows the part under it at once and hides when there is none.
void UpdateHelpTag(uint32_t now);

// Where the tip stands, for the tests: 0 waiting for the pointer to rest,
// 1 shown, 2 hidden.
int16_t HelpTagState();
