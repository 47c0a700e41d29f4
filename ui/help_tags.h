// The help tags: the program's one tooltip, which shows the help text of
// the part of a window the pointer rests over and follows the pointer.
#pragma once
#include <cstdint>

// Advances the tooltip's timing with the current platform tick: the tip
// shows once the pointer has rested, follows the part under it and hides
// when there is none.
void UpdateHelpTag(uint32_t now);
// Makes the program's one tooltip at start-up: topmost, tracking the frame
// window, at most 400 pixels wide, transparent to hit testing.
void CreateToolTipWindow();
