// Editing one name where it is drawn: an edit control laid over a cell of
// a dialog's list, with a small message loop of its own that ends on
// Return, Tab, Escape or a press elsewhere. The text typed never grows
// past the field it goes into. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

enum class CellEditEnd : int32_t { kUndecided = 0, kCancelled = 1, kCommitted = 2 };

struct CellEditResult {
  CellEditEnd end;
  bool tabbed;   // Tab ended it: the caller moves on to the next cell
  bool shifted;  // with Shift held: to the previous one
};

// Edits `text` over `rect` (the parent's client coordinates); on commit the
// text typed replaces it, cut to maxLength characters (at most 255).
CellEditResult EditTextInPlace(HWND parent, const RECT& rect, StringPtr text, int32_t maxLength);
