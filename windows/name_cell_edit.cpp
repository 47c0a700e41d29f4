// A name cell is edited with the program's in-place edit, over the cell.
#include "windows/name_cell_edit.h"

#include <algorithm>
#include <cstring>

#include "ui/in_place_edit.h"

namespace {
constexpr int32_t kLongestText = 255;
}  // namespace

CellEditResult EditTextInPlace(HWND parent, const RECT& rect, StringPtr text, int32_t maxLength) {
  // The clamp bounds every size below: at most 255 characters are shown, so the terminator lands
  // at index 255 at the latest, and a negative limit becomes 0.
  maxLength = std::clamp(maxLength, 0, kLongestText);
  char buffer[kLongestText + 1];
  const int32_t shown = std::min<int32_t>(text[0], maxLength);
  std::memcpy(buffer, text + 1, size_t(shown));
  buffer[shown] = 0;
  EditLoopRecord edit;
  edit.text = buffer;
  edit.size = int32_t(sizeof buffer);
  edit.area = rect;
  const int16_t ended = RunEditLoop(parent, 0, &edit);
  // The caller's text changes on a commit alone; after a cancel or an undecided end the typed
  // buffer is dropped and the text is as it came in.
  if (ended == kEditCommitted) StoreEditedText(buffer, maxLength, text);
  return CellEditResult{ended == kEditCommitted   ? CellEditEnd::kCommitted
                        : ended == kEditCancelled ? CellEditEnd::kCancelled
                                                  : CellEditEnd::kUndecided,
                        edit.endKey != kEditEndOther, edit.endKey == kEditEndShiftTab};
}
