// Editing in place: a text the program draws itself (a name in a list, a
// value in a window) is edited by laying an edit control over it and
// running a small message loop of its own until the edit ends. One edit at
// a time; it has ended before control returns to the caller.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

// How the edit ended, and which key ended a committed one.
constexpr int16_t kEditUndecided = 0, kEditCancelled = 1, kEditCommitted = 2;
constexpr int16_t kEditEndOther = 0, kEditEndTab = 1, kEditEndShiftTab = 2;

// What the loop works on: a NUL-terminated text of size bytes (the commit
// writes the edit's text back into it), the line height, the rectangle in
// the parent's client coordinates and whether a press outside the edit's
// client area ends it. endKey tells the caller whether Tab or Shift-Tab
// ended it, to move on to the next field.
struct EditLoopRecord {
  char* text = nullptr;
  int32_t size = 0;
  int32_t lineHeight = 0;
  bool endOnClickOutside = false;
  RECT area{};
  int16_t endKey = kEditEndOther;
};

// Runs the edit over the parent: kEditCommitted with the text in the
// buffer, kEditCancelled for Escape, kEditUndecided when it ended any other
// way (the activation or the capture changed, the program is quitting) or
// the edit could not be made.
int16_t RunEditLoop(HWND parent, HFONT font, EditLoopRecord* edit);

// What a caller hands over: its length-prefixed text and the most bytes
// the text may keep, over gScratchRect of the current port, in the current
// port's window (inCurrentPort) or in the frame window. On return changed
// says whether the edit was committed, endKey whether Tab or Shift-Tab
// ended it.
struct InPlaceEditRecord {
  StringPtr text = nullptr;
  int16_t maxLength = 255;
  bool inCurrentPort = true;
  bool changed = false;
  int16_t endKey = kEditEndOther;
};

// Edits the record's text in the font (0: the parent window's font, else
// one made from the port's text settings). A committed text replaces the
// record's, cut to its maximum; any other ending leaves it as it was.
void RunInPlaceEdit(InPlaceEditRecord* record, HFONT font);
// The same with the frame window as the parent.
void BeginInPlaceEdit(InPlaceEditRecord* record);

// The edited text into a length-prefixed field of at most maxLength bytes
// (and 255), cut where no character is left in halves.
void StoreEditedText(const char* text, int32_t maxLength, StringPtr field);

// The edit control of the in-place edit under way; 0 when none is.
HWND InPlaceEditControl();
