/*
 * Draws one marker's flag in the current port: the pole first, then the square mark for the two
 * kinds that have one, then the label in the width that is left.
 */
#include "ui/marker_flags.h"

#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {
constexpr int16_t kFlagMarkSize = 4;
constexpr int16_t kLabelGap = 3;
}  // namespace

void DrawMarkerFlag(const Rect* rect, const Marker* marker, int32_t index) {
  if (rect->bottom <= rect->top) return;
  TbPenMoveTo(rect->left, rect->top);
  TbPenLineTo(rect->left, int16_t(rect->bottom - 1));
  int16_t x = int16_t(rect->left + kLabelGap);
  if (marker->kind == kMarkerKindShort || marker->kind == kMarkerKindMarker) {
    const Rect mark = {rect->top, rect->left, int16_t(rect->top + kFlagMarkSize), int16_t(rect->left + kFlagMarkSize)};
    TbRectPaint(&mark);
    x = int16_t(rect->left + kFlagMarkSize + kLabelGap);
  }
  TbFontInfo info{};
  TbFontInfoGet(&info);
  uint8_t fitted[256];
  // The baseline is raised by the font's descent so that descenders stay inside the rectangle:
  // bottom 20 and descent 3 put it at 16.
  TbPenMoveTo(x, int16_t(rect->bottom - 1 - info.descent));
  TbTextDraw(FitPStringToWidth(GetMarkerLabel(index, marker), fitted, int16_t(rect->right - x), false));
}
