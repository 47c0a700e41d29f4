// The popups of note values: the items carry the value in their text, and
// the item drawing puts the value's picture where the text would go.
#include <algorithm>
#include <string>

#include "core/win32_helpers.h"
#include "model/resolution.h"
#include "platform/draw/port.h"
#include "ui/bitmap_hooks.h"
#include "ui/drawing_ports.h"
#include "ui/popup_menu_state.h"
#include "ui/popup_menus.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kLastNoteValue = kNoteLengthCount - 1;
constexpr int16_t kPopupFont = 1, kPopupFontSize = 10;
constexpr int16_t kOpeningInset = 4;
// Room for the widest picture, and the column's padding.
constexpr int16_t kPictureRoom = 40;
constexpr uint8_t kNoneItem[] = {2, '-', '-'};

// The values offered for a step, in order; their count.
int16_t OfferedValues(int16_t step, int16_t values[kNoteLengthCount]) {
  step = std::max<int16_t>(step, 1);
  int16_t count = 0;
  for (int32_t value = 0; value <= kLastNoteValue; value += step) values[count++] = int16_t(value);
  if (values[count - 1] != kLastNoteValue) values[count++] = kLastNoteValue;
  return count;
}

bool IsNoneItem(ConstStringPtr text) { return text[0] == kNoneItem[0] && text[1] == '-' && text[2] == '-'; }

// Before the text, a value item's picture takes its place.
void DrawNoteValueItem(intptr_t, StringPtr text, const Rect* cell, int16_t x, int16_t, int16_t part, bool) {
  if (part != 1 || text[0] == 0 || IsNoneItem(text)) return;
  int16_t value = 0;
  for (uint8_t i = 1; i <= text[0]; ++i) value = int16_t(value * 10 + (text[i] - '0'));
  const int16_t top = int16_t(cell->top + (cell->bottom - cell->top - kNoteValuePictureHeight) / 2);
  gBitmapDrawing.DrawBitmapAt(x, top, 0, int16_t(kNoteValueBitmaps + value));
  text[0] = 0;
}

}  // namespace

int16_t RunValuePopupInRect(int16_t step, bool withNone, int16_t current, uint32_t checkedMask) {
  // A popup that runs keeps its rows; without the window the caller's port
  // would take the popup's font.
  if (gPopup.running || gPopupMenuWindow == nullptr) return -1;
  int16_t values[kNoteLengthCount];
  const int16_t count = OfferedValues(step, values);
  // The items are measured in the popup's port; the caller's port comes back.
  TbPort* port = TbPortCurrentGet();
  ResetPopupMenu();
  TbTextFontSet(kPopupFont);
  TbTextSizeSet(kPopupFontSize);
  gPopup.rowHeight = int16_t(std::max(1, gScratchRect.bottom - gScratchRect.top));
  SetPopupItemDrawing(DrawNoteValueItem, 0);
  int16_t initial = 0;
  for (int16_t item = 0; item < count; ++item) {
    const std::string digits = std::to_string(values[item]);
    Str255 text;
    text[0] = uint8_t(digits.size());
    digits.copy(reinterpret_cast<char*>(text + 1), digits.size());
    AddPopupItem(text);
    if ((checkedMask >> values[item]) & 1u) CheckPopupItem(item);
    if (values[item] <= current) initial = item;
  }
  if (withNone) AddPopupItem(kNoneItem);
  gPopup.columnWidth = std::max<int16_t>(
      gPopup.columnWidth, int16_t(kPictureRoom + kColumnPadding + (gPopup.glyphColumn ? gPopup.glyphWidth : 0)));
  TbPortCurrentSet(port);
  ConvertScratchRectToScreen();
  if (RunPopupMenu(int16_t(gScratchRect.top + kOpeningInset), int16_t(gScratchRect.left + kOpeningInset), initial,
                   false) == 0)
    return -1;
  return gPopupSelection < count ? values[gPopupSelection] : kNoNoteValue;
}

int16_t RunNoteValuePopup(uint8_t* value, uint32_t* mask, int16_t step, bool withNone) {
  const int16_t chosen = RunValuePopupInRect(step, withNone, *value, mask == nullptr ? 0 : *mask);
  if (chosen < 0) return 0;
  if (mask == nullptr)
    *value = uint8_t(chosen);
  else if (chosen != kNoNoteValue)
    *mask ^= 1u << chosen;
  return 1;
}
