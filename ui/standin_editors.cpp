// STAND-IN(editors): the editors' scheme drawing until they fill
// gSchemeDrawing at start-up. The scheme colours come from the loaded table
// as the editors will take them; a style picture is drawn scaled into the
// rectangle; the caption is drawn at the right edge with a downward mark.
#include <cstring>

#include "core/hook_slots.h"
#include "core/pascal_strings.h"
#include "core/style_pictures.h"
#include "core/win32_helpers.h"
#include "platform/draw/fonts.h"
#include "platform/draw/text.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"

namespace {

constexpr int16_t kCaptionMargin = 4;
// A downward triangle: the caption belongs to a button that opens a menu.
constexpr char kMenuMark[] = " \xE2\x96\xBE";

void SetSchemeForeColorStandIn(int16_t entry) {
  TbRGBColor color;
  if (gSchemeColorTable != 0 && SchemeColorAt(gSchemeColorTable, entry, &color)) SetForeColorIfColor(&color);
}

void SetSchemeBackColorStandIn(int16_t entry) {
  TbRGBColor color;
  if (gSchemeColorTable != 0 && SchemeColorAt(gSchemeColorTable, entry, &color)) SetBackColorIfColor(&color);
}

void DrawStylePictureInRectStandIn(int16_t pictureId, const Rect* rect, int16_t) {
  const Handle picture = GetStylePicture(pictureId);
  if (picture != 0) DrawPictureGuarded(picture, rect);
}

void DrawRightAlignedCaptionStandIn() {
  Str255 text;
  std::memcpy(text, gPascalScratch, size_t(gPascalScratch[0]) + 1);
  const size_t mark = std::strlen(kMenuMark);
  if (text[0] + mark <= 255) {
    std::memcpy(text + 1 + text[0], kMenuMark, mark);
    text[0] = uint8_t(text[0] + mark);
  }
  TbFontInfo font{};
  TbFontInfoGet(&font);
  const int16_t height = int16_t(gScratchRect.bottom - gScratchRect.top);
  TbPenMoveTo(int16_t(gScratchRect.right - kCaptionMargin - TbTextWidth(text)),
              int16_t(gScratchRect.top + (height + font.ascent - font.descent) / 2));
  TbTextDraw(text);
}


constexpr auto kSchemeDrawingSlots = [](auto&& slot) {
  slot("SetSchemeForeColor", &SchemeDrawingHooks::SetSchemeForeColor, SetSchemeForeColorStandIn);
  slot("SetSchemeBackColor", &SchemeDrawingHooks::SetSchemeBackColor, SetSchemeBackColorStandIn);
  slot("DrawStylePictureInRect", &SchemeDrawingHooks::DrawStylePictureInRect, DrawStylePictureInRectStandIn);
  slot("DrawRightAlignedCaption", &SchemeDrawingHooks::DrawRightAlignedCaption, DrawRightAlignedCaptionStandIn);
};
static_assert(ListsEverySlotOnce<SchemeDrawingHooks>(kSchemeDrawingSlots));

}  // namespace

SchemeDrawingHooks gSchemeDrawing = RecordBySlotName<SchemeDrawingHooks>(kSchemeDrawingSlots);

namespace {

const StandInListing kSchemeDrawingListing("gSchemeDrawing", [](StandInReport report) {
  ReportStandInSlots("gSchemeDrawing", gSchemeDrawing, kSchemeDrawingSlots, report);
});

}  // namespace
