// The current track's own destination, chosen from the destination popup at
// the clicked item: a choice is one undoable step that moves the track to
// it and makes it the destination of new tracks.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// The popup mask for the current track: "none" is offered too to a track
// without audio or one that has no output (kind 2).
uint8_t TrackPortPopupMask();
// Runs the popup at the dialog's item on the current track's destination;
// true when one was chosen and applied, false when the popup was left.
bool RunTrackPortDialog(HWND dialog, int32_t item);
