// The Drum Polyrhythms lane's number and pulse cells.
#include "editors/drum_poly_cells.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/editor_popups.h"
#include "editors/scheme_drawing.h"
#include "editors/value_drag.h"
#include "model/editors_hooks.h"
#include "model/resolution.h"
#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"

namespace {

constexpr int16_t kPolyCellGround = 27, kPolyCellNumberColor = 24;
// The note lengths of the pulse, as the table of lengths orders them.
constexpr const char* kPulseLengthNames[] = {"1",   "2.", "1t",  "2",  "4.", "2t",  "4",  "8.",  "4t",
                                             "8",   "16.", "8t", "16", "32.", "16t", "32", "32t", "64"};
static_assert(std::size(kPulseLengthNames) == kNoteLengthCount, "a name for every note length");
constexpr const char* kPolyCellHelp[] = {"1st Accents Every",  "2nd Accent Every",   "3rd Accent Every", "4th Accent Every",
                                         "Tuplet Numerator", "Tuplet Denominator", "Pulse"};
static_assert(std::size(kPolyCellHelp) == kDrumPolyCellCount, "a help text for every cell");

// The drag in progress: which byte of which row it stores.
struct PolyCellDrag {
  // Held as a handle, so that no pointer into the set is kept while the drag runs.
  Handle set;
  // The row counts from 1. The byte is the offset in that row's record, already looked up in
  // kDrumPolyCellBytes, and not the number of the cell.
  int32_t row, byte, minimum;
};
PolyCellDrag gPolyCellDrag{};

void StoreDraggedPolyCell(float value) {
  // The set is looked up anew for each step; when the handle gives none, the step is dropped. The
  // value then loses its fraction in the cast, so 4.9 is passed on as 4.
  auto* set = static_cast<DrumSet*>(TbHandleDeref(gPolyCellDrag.set));
  if (set == nullptr) return;
  SetPolyCellValue(set, gPolyCellDrag.row, gPolyCellDrag.byte, int32_t(value), gPolyCellDrag.minimum);
  gEditors.InvalidateGraphicEditor();
}

int32_t PulseLengthIndex(const DrumSet& set, int32_t row) {
  // The records count from 0 and the rows from 1, hence row - 1. The clamp lets the result less 1
  // index the names whatever byte is stored: a 0 reads as 1 and shows the first name.
  return std::clamp<int32_t>(set.rowRecords[row - 1][kPolyPulseLength], 1, kNoteLengthCount);
}

}  // namespace

const char* PolyCellHelp(int32_t cell) {
  return cell >= 0 && cell < kDrumPolyCellCount ? kPolyCellHelp[cell] : "";
}

int32_t DrumPolyCellMinimum(int32_t cell) { return cell == 0 ? 1 : 0; }

Rect DrumPolyCellRect(const Rect& row, int16_t left, int32_t cell) {
  // The cells left of the pulse are all of the number width, so one product serves for the pulse
  // too. With left 100, cell 0 runs from 100 to 113, cell 1 starts at 114 and the pulse runs from
  // 184 to 205.
  const auto l = int16_t(left + cell * kDrumPolyNumberWidth);
  const int16_t width = cell == kDrumPolyPulseCell ? kDrumPolyPulseWidth : kDrumPolyNumberWidth;
  return Rect{row.top, l, int16_t(row.bottom - 1), int16_t(l + width - 1)};
}

int32_t DrumPolyCellAt(const Rect& row, int16_t left, Point where) {
  for (int32_t cell = 0; cell < kDrumPolyCellCount; ++cell) {
    const Rect r = DrumPolyCellRect(row, left, cell);
    if (TbPointInRect(where, &r)) return cell;
  }
  return -1;
}

std::string DrumPolyCellText(const DrumSet& set, int32_t row, int32_t cell) {
  if (row < 1 || row > kMaxDrumRows || cell < 0 || cell >= kDrumPolyCellCount) return "";
  // The pulse has to be handled before the line below, because kDrumPolyCellBytes has entries for
  // the number cells alone.
  if (cell == kDrumPolyPulseCell) return kPulseLengthNames[PulseLengthIndex(set, row) - 1];
  return std::to_string(set.rowRecords[row - 1][kDrumPolyCellBytes[cell]]);
}

void DrawDrumPolyCells(const Rect& row, int16_t left, const DrumSet& set, int32_t rowNumber) {
  TbFontInfo font{};
  TbFontInfoGet(&font);
  for (int32_t cell = 0; cell < kDrumPolyCellCount; ++cell) {
    const Rect r = DrumPolyCellRect(row, left, cell);
    SetSchemeBackColor(kPolyCellGround);
    TbRectErase(&r);
    Str255 text;
    PascalFromString(DrumPolyCellText(set, rowNumber, cell), text);
    SetSchemeForeColor(kPolyCellNumberColor);
    // Half of the free width goes left of the text, and the baseline is placed so that ascent and
    // descent together are centred. In a cell from 20 to 33 with ascent 9 and descent 2, the
    // baseline is 20 + (13 + 9 - 2) / 2 = 30.
    TbPenMoveTo(int16_t(r.left + (r.right - r.left - TbTextWidth(text)) / 2),
                int16_t(r.top + (r.bottom - r.top + font.ascent - font.descent) / 2));
    TbTextDraw(text);
  }
}

void ClickDrumPolyCell(Handle set, int32_t row, int32_t cell, const Rect& cellRect) {
  const auto* drums = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (drums == nullptr || row < 1 || row > kMaxDrumRows || cell < 0 || cell >= kDrumPolyCellCount) return;
  if (cell == kDrumPolyPulseCell) {
    const int32_t current = PulseLengthIndex(*drums, row);
    std::vector<PopupChoice> items;
    for (int32_t i = 0; i < kNoteLengthCount; ++i) {
      PopupChoice item;
      item.text = kPulseLengthNames[i];
      // The record stores lengths from 1, as PulseLengthIndex reads them, while the popup's items
      // count from 0.
      item.result = int16_t(i + 1);
      item.checked = i + 1 == current;
      items.push_back(item);
    }
    const int16_t chosen = RunPopupChoices(items);
    if (chosen < 0) return;
    // Looked up again so that the pointer taken before the popup is not used after it.
    auto* edited = static_cast<DrumSet*>(TbHandleDeref(set));
    edited->rowRecords[row - 1][kPolyPulseLength] = uint8_t(items[size_t(chosen)].result);
    gEditors.InvalidateGraphicEditor();
    return;
  }
  DragPolyCell(set, row, cell, cellRect);
}

void DragPolyCell(Handle set, int32_t row, int32_t cell, const Rect& cellRect) {
  const auto* drums = static_cast<const DrumSet*>(TbHandleDeref(set));
  // The pulse is refused here as well, since it has no entry in kDrumPolyCellBytes.
  if (drums == nullptr || row < 1 || row > kMaxDrumRows || cell < 0 || cell >= kDrumPolyPulseCell) return;
  // This must be filled before tracking starts: the callback receives only a value and learns from
  // here where to store it.
  gPolyCellDrag = PolyCellDrag{set, row, kDrumPolyCellBytes[cell], DrumPolyCellMinimum(cell)};
  gScratchRect = cellRect;
  TrackHiddenCursorDrag(nullptr, float(gPolyCellDrag.minimum), float(kPolyCellMaximum),
                        float(drums->rowRecords[row - 1][gPolyCellDrag.byte]), StoreDraggedPolyCell);
  // Cleared once tracking has returned, so no handle to the set is kept between drags.
  gPolyCellDrag = PolyCellDrag{};
}
