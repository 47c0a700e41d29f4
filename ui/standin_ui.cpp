// The stand-ins in ui/ for the routines and slots ui/ will own; each
// part says what it answers until then.
#include <string>

#include "core/hook_slots.h"
#include "model/resolution.h"
#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/text.h"
#include "ui/bitmap_hooks.h"
#include "ui/popup_menu_hooks.h"

// The bitmap drawing of a program not wired (the tests of the popups): a
// note-value picture is drawn as the note's name ("1/4", "1/8.", "1/16T"),
// every other bitmap is missing. The wiring draws the program's bitmaps.
namespace {

// The fraction of a whole note, with "." for a dotted and "T" for a triplet
// length.
std::string NoteValueName(int16_t value) {
  // Value 0 is the whole note.
  const int32_t weight = kNoteLengthWeights[value], whole = kNoteLengthWeights[0];
  for (int32_t denominator = 1; denominator <= 64; denominator *= 2) {
    const int32_t plain = whole / denominator;
    const std::string fraction = "1/" + std::to_string(denominator);
    if (weight == plain) return fraction;
    if (weight * 2 == plain * 3) return fraction + ".";
    if (weight * 3 == plain * 2) return fraction + "T";
  }
  return std::to_string(value);
}

int16_t DrawBitmapAtStandIn(int16_t h, int16_t v, int16_t lift, int16_t id) {
  const int16_t value = int16_t(id - kNoteValueBitmaps);
  if (value < 0 || value >= kNoteLengthCount) return 0;
  const std::string name = NoteValueName(value);
  Str255 text;
  text[0] = uint8_t(name.size());
  name.copy(reinterpret_cast<char*>(text + 1), name.size());
  TbFontInfo font{};
  TbFontInfoGet(&font);
  TbPenMoveTo(h, int16_t(v - lift + (kNoteValuePictureHeight + font.ascent - font.descent) / 2));
  TbTextDraw(text);
  return TbTextWidth(text);
}

constexpr auto kBitmapDrawingSlots = [](auto&& slot) {
  slot("DrawBitmapAt", &BitmapDrawingHooks::DrawBitmapAt, DrawBitmapAtStandIn);
};

// Until the shell fills gHelpTags at start-up there is no tooltip to hide
// or to relay the mouse to.
void HideToolTipStandIn(bool) {}
HWND ToolTipWindowStandIn() { return 0; }

constexpr auto kHelpTagsSlots = [](auto&& slot) {
  slot("HideToolTip", &HelpTagHooks::HideToolTip, HideToolTipStandIn);
  slot("ToolTipWindow", &HelpTagHooks::ToolTipWindow, ToolTipWindowStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(BitmapDrawingHooks, gBitmapDrawing, kBitmapDrawingSlots);
KESTEL_RECORD_OF_STAND_INS(HelpTagHooks, gHelpTags, kHelpTagsSlots);
