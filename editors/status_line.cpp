/*
 * Fits one line of text into the Tracks window's status rectangle and composes the section text
 * shown there. UpdateSectionStatusLine builds a Pascal string in a local buffer and passes it to
 * DrawStatusText, which switches to the window's port, takes the rectangle that SetStatusRect
 * leaves in gScratchRect, draws, and restores the port that was current before.
 */
#include "editors/status_line.h"

#include <algorithm>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "model/current_state.h"
#include "model/subsection_refs.h"
#include "model/track_names.h"
#include "model/undo_snapshot.h"
#include "platform/draw/fonts.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"

Rect gStatusLineRect = {};

namespace {

// The text sits this far inside the line; the line keeps this far from the
// window's right edge.
constexpr int16_t kTextInset = 3, kRightMargin = 3;
// Misc entries 10 and 11 (" SubSection", " SubSections"), by index.
constexpr int16_t kOneSubsection = 9, kSubsections = 10;

}  // namespace

void DrawStatusText(ConstStringPtr text, int16_t flags) {
  if (text == nullptr || gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  TbPort* saved = TbPortCurrentGet();
  SetPortAndClipToWindow(gTrackWindow);
  SetStatusRect();
  const Rect line = gScratchRect;
  // An empty rectangle, as gStatusLineRect is at start, draws nothing, but the port is still
  // restored below.
  if (line.right > line.left && line.bottom > line.top) {
    UseListFont();
    TbRectErase(&line);
    if ((flags & kStatusNoFrame) == 0) TbRectFrame(&line);
    uint8_t buffer[256];
    const StringPtr shown = FitPStringToWidth(text, buffer, int16_t(line.right - line.left - 2 * kTextInset), false);
    TbFontInfo font{};
    TbFontInfoGet(&font);
    // Centres the text's height: with top 0, bottom 15, ascent 9 and descent 2 the baseline is 11,
    // leaving 2 pixels above and below.
    const int16_t baseline = int16_t(line.top + (line.bottom - line.top + font.ascent - font.descent) / 2);
    TbPenMoveTo(int16_t(line.left + kTextInset), baseline);
    TbTextDraw(shown);
    // Inverting comes last so that it covers the text and frame already drawn.
    if ((flags & kStatusHighlight) != 0) TbRectInvert(&line);
  }
  if (saved != nullptr) TbPortCurrentSet(saved);
}

void SetStatusRect() {
  Rect line = gStatusLineRect;
  if (gTrackWindow != nullptr && gTrackWindow->port != nullptr) {
    const Rect& port = gTrackWindow->port->portRect;
    line.right = int16_t(std::min<int32_t>(line.right, port.right - port.left - kRightMargin));
  }
  line.bottom = int16_t(line.bottom - 1);
  gScratchRect = line;
}

void SectionStatusText(StringPtr text) {
  text[0] = 0;
  // A negative reference, or one from kNoSubsectionRef up, counts as outside a subsection.
  if (gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kNoSubsectionRef && gCurrentSection != nullptr) {
    CopyPascalString(NameOrDefault(gCurrentSection->name), text);
    return;
  }
  // With no current track the count is 0, which takes the plural word.
  const int32_t count = gCurrentTrack != nullptr ? CountSubsectionRefs() : 0;
  TbNumberToString(count, text);
  uint8_t word[256];
  AppendPString(text, GetMiscString(count == 1 ? kOneSubsection : kSubsections, word));
}

void UpdateSectionStatusLine() {
  uint8_t text[256];
  SectionStatusText(text);
  DrawStatusText(text, 0);
}
