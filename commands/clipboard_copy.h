// The edit clipboard's content: what a copy records of where it came from
// (ClipboardInfo, in gClipboardInfo) and the copied tracks (a section block
// in gClipboardSection, one track record per copied track with the events
// of the range at their own times). It lives for the whole run, whatever
// document is open, so a clip pastes into another song. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "model/clipboard.h"
#include "model/selection.h"
#include "platform/types.h"


// Set when both clipboard blocks were made.
extern uint8_t gClipboardValid;

// A clipboard set aside by SaveClipboard.
struct SavedClipboard {
  Handle info;
  Handle section;
  uint8_t kind;
  uint8_t valid;
};
// Takes the user's clipboard aside (the clipboard is then empty) so that a
// command can use the clipboard's machinery; RestoreClipboard frees what
// the command left and puts the user's clipboard back.
SavedClipboard SaveClipboard();
void RestoreClipboard(const SavedClipboard& saved);

// The info of the clipboard, null when there is none.
const ClipboardInfo* GetClipboardInfo();
// The clipboard's track of that number, null when it holds none.
struct Track;
Track* ClipboardTrackOfNumber(int32_t number);

// Clears the clipboard and makes an empty one of the kind; the memory
// status (the clipboard empty and gWalkAbort set on failure).
OSErr CreateClipboard(ClipboardKind kind);
// Edit ▸ Copy: the selected tracks' events of the edit range that the
// walk's filter accepts, with the notes cut at the range's edges unless
// notes count by their start. False when nothing was copied (no range, no
// memory, a focus with nothing to copy).
bool CopySelection();
// The current track's events (and audio) of the edit range copied, as
// Copy copies a selected track, into a new clipboard of tracks holding
// that track alone. False when memory ran short (the clipboard is empty).
bool CopyCurrentTrackRange();
