#include "ui/layout_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/resources.h"
#include "ui/colour_math.h"
#include "ui/colour_resources.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/track_rows.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"

int16_t gOctaveHeight = 38;
int16_t gSemitoneHeight = 3;
int16_t gKeyboardWidth = 28;
int16_t gSemitoneOffsets[12] = {1, 4, 7, 10, 13, 16, 19, 23, 26, 29, 32, 35};
uint8_t gBlackKeyWidths[7] = {2, 2, 0, 2, 2, 2, 0};
int16_t gNoteYTable[kNoteYCount] = {};
Rect gKeyboardRect = {};
uint16_t gPitchCacheKey = 0xFFFF;
int16_t gKeyboardIconId = 0;

int16_t gListRowHeight = 14;
uint8_t gLaneHeaderRowHeight = 18;
int16_t gSectionsRowHeight = 14;
int16_t gTrackRowHeightSetting = 0;
TbFontInfo gSmallFontMeasures = {0, 0, 0, 0};
int16_t gRulerHeight = 0;
int16_t gLaneHeaderHeight = 0;
int16_t gListBlockHeight = 0;
int16_t gSmallBlockHeight = 0;
TbColorIcon* gTrackRowIcon = nullptr;
WindowsIconRecord gListRowIcon = {};

namespace {

// Style-record fields (byte offsets).
constexpr uint16_t kStylePitchBase = 1070;      // pixels per octave at zoom 1; 0: the classic axis
constexpr uint16_t kStyleKeyboardWidth = 1072;  // used with a pitch base
constexpr uint16_t kStyleLaneHeaderRows = 1338;
constexpr uint16_t kStyleLaneLabelRight = 1192;
constexpr uint16_t kStyleLaneLabelWidth = 1194;
constexpr uint16_t kStyleLaneLabelGap = 1196;
constexpr uint16_t kStyleLaneLabelWidth2 = 1198;

struct Ratio {
  int16_t numerator, denominator;
};
constexpr Ratio kZoomRatios[11] = {{1, 1}, {5, 4}, {6, 4}, {7, 4}, {2, 1}, {9, 4},
                                   {10, 4}, {11, 4}, {3, 1}, {7, 2}, {4, 1}};
// The classic axis: a 38-pixel octave, 3-pixel rows and these semitones.
constexpr int16_t kClassicOctave = 38, kClassicSemitone = 3, kClassicKeyboardWidth = 28;
constexpr int16_t kClassicOffsets[12] = {1, 4, 7, 10, 13, 16, 19, 23, 26, 29, 32, 35};
// A style's octave is kept where eleven octaves still fit a 16-bit axis,
// and at least one pixel per semitone.
constexpr int32_t kSmallestOctave = 12, kLargestOctave = 32767 / 12;

// The list rows the program lays out with: a font is resized until its rows
// fall within these.
constexpr int16_t kSmallestListRow = 5, kLargestListRow = 23;
// Line heights the resizing never goes past (text sizes 1 and 98).
constexpr int16_t kSmallestListLine = 3, kLargestListLine = 100;

constexpr int16_t kSmallTrackRowIcon = 131, kTallTrackRowIcon = 132;
constexpr int16_t kTallTrackRowsFrom = 31;
// Rows below this height draw their track summaries in their small form.
constexpr int16_t kSmallTrackRows = 15;
constexpr OSType kListRowIconTag = FourCC("BARH");
constexpr int16_t kListRowIconSizes[9] = {48, 48, 48, 56, 48, 52, 54, 56, 64};

bool AltLayout() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

int16_t Round(double value) { return int16_t(std::trunc(value + 0.5)); }

// Scheme icon slot 1 shows the keyboard of the zoom step: the style's
// keyboard icon id for step 0, id * 10 + step - 1 for the others, the plain
// one where the step has none. A step id past the 16-bit ids (a style whose
// keyboard id is above 3276) names no icon: the plain one stands in.
void ApplyKeyboardIcon(int16_t step) {
  const int16_t plain = GetStyleWord(kStyleKeyboardIcon);
  if (plain == 0) return;
  const int32_t stepId = step == 0 ? plain : plain * 10 + step - 1;
  const int16_t wanted = stepId >= 1 && stepId <= INT16_MAX ? int16_t(stepId) : plain;
  if (wanted == gKeyboardIconId) return;
  TbColorIcon* icon = TbColorIconGet(wanted);
  if (icon == nullptr && gKeyboardIconId != plain) icon = TbColorIconGet(plain);
  if (icon != nullptr) {
    TbColorIconDispose(gSchemeIcons[1]);
    gSchemeIcons[1] = icon;
  }
  gKeyboardIconId = wanted;
}

// The current port becomes the Tracks window's while the sizes are measured;
// the caller's comes back afterwards.
class TracksPortCurrent {
 public:
  TracksPortCurrent() : previous_(TbPortCurrentGet()) {
    if (gTrackWindow != nullptr && gTrackWindow->port != nullptr) TbPortCurrentSet(gTrackWindow->port);
  }
  ~TracksPortCurrent() {
    if (previous_ != nullptr) TbPortCurrentSet(previous_);
  }
  TracksPortCurrent(const TracksPortCurrent&) = delete;
  TracksPortCurrent& operator=(const TracksPortCurrent&) = delete;

 private:
  TbPort* previous_;
};

// The list font at a size whose rows fall within kSmallestListRow ..
// kLargestListRow, measured into gListFontMeasures. A font whose measures
// do not follow its size stops at the line height where it turned back or
// at the bounds of the text sizes.
void FitListFont() {
  int16_t direction = 0;
  for (;;) {
    UseListFont();
    TbTextModeSet(0);
    gListRowHeight = int16_t(GetFontLineHeight(&gListFontMeasures) + 1);
    gListTextHeight = gListFontMeasures.descent;
    int16_t step = 0;
    if (gListRowHeight < kSmallestListRow && gListFontLineHeight < kLargestListLine) step = 1;
    if (gListRowHeight > kLargestListRow && gListFontLineHeight > kSmallestListLine) step = -1;
    if (step == 0 || step == -direction) return;
    direction = step;
    gListFontLineHeight = int16_t(gListFontLineHeight + step);
  }
}

void ChooseListRowIcon() {
  const int32_t x = gListRowHeight - gListFontMeasures.leading;
  const int32_t i = std::clamp<int32_t>(x - 11, 0, 8);
  const int16_t id = i <= 1 ? 3115 : i <= 3 ? 3116 : i == 4 ? 3118 : 3119;
  if (gListRowIcon.icon != 0) TbResourceRelease(gListRowIcon.icon);
  LoadWindowsIconRecord(&gListRowIcon, id, kListRowIconSizes[i], kListRowIconTag);
}

}  // namespace

double ZoomRatio(int16_t step) {
  const int32_t magnitude = std::abs(int32_t(step));
  if (magnitude > 10) return 1.0;
  const Ratio ratio = kZoomRatios[magnitude];
  return step < 0 ? double(ratio.denominator) / ratio.numerator : double(ratio.numerator) / ratio.denominator;
}

bool StyleFixesOctaveHeight() { return GetStyleWord(kStylePitchBase) != 0; }

void ApplyZoomStep(int16_t step) {
  const double r = ZoomRatio(step);
  const int16_t base = GetStyleWord(kStylePitchBase);
  if (base == 0) {
    gKeyboardWidth = kClassicKeyboardWidth;
    gOctaveHeight = Round(r * kClassicOctave);
    gSemitoneHeight = Round(r * kClassicSemitone);
  } else {
    int32_t octave = step < 0 ? base + 12 * step : int32_t(std::trunc(base * r)) / 12 * 12;
    gOctaveHeight = int16_t(std::clamp(octave, kSmallestOctave, kLargestOctave));
    gKeyboardWidth = GetStyleWord(kStyleKeyboardWidth);
    gSemitoneHeight = int16_t(gOctaveHeight / 12 - 1);
  }
  gKeyboardRect.top = gEditorHeaderHeight;
  gKeyboardRect.left = 0;
  gKeyboardRect.bottom = int16_t(gEditorHeaderHeight + gOctaveHeight);
  gKeyboardRect.right = gEditorTimeOrigin;
  gPitchCacheKey = 0xFFFF;

  for (int k = 0; k < 12; ++k)
    gSemitoneOffsets[k] = base == 0 ? Round(kClassicOffsets[k] * r) : Round(gOctaveHeight * k / 12.0);
  for (uint8_t& width : gBlackKeyWidths)
    if (width != 0) width = uint8_t(Round(2 * r));
  for (int n = kNoteYCount - 1; n >= 0; --n) {
    const int32_t octaveTop = (n / 12) * gOctaveHeight;
    const int32_t within =
        base == 0 ? gSemitoneOffsets[n % 12] : Round(gOctaveHeight * (n % 12) / 12.0) + Round(r);
    gNoteYTable[kNoteYCount - 1 - n] = int16_t(octaveTop + within);
  }
  ApplyKeyboardIcon(step);
}

void SetTrackRowHeight(int16_t height) {
  if (height == gTrackRowHeightSetting || height < kSmallestTrackRowHeight || height > kLargestTrackRowHeight)
    return;
  const bool wasLarge = gTrackRowHeightSetting >= kSmallTrackRows;
  ApplyTrackRowHeight(height);
  if (height < kSmallTrackRows && wasLarge) gWindows.RebuildAllTrackSummaries();
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  const Rect& bounds = gTrackWindow->port->portRect;
  gWindowLayoutHooks.ResizeAndLayout(gTrackWindow, int16_t(bounds.right - bounds.left),
                                     int16_t(bounds.bottom - bounds.top));
  InvalidateWindowContent(gTrackWindow);
}

void ApplyTrackRowHeight(int16_t height) {
  {
    const TracksPortCurrent tracks;
    UseListFont();
    TbTextModeSet(0);
  }
  gTrackRowHeightSetting = height;
  if (gTrackWindow != nullptr && gTrackWindow->window != 0) {
    ResetScrollBarMinimum(kAxisVertical, 0);
    ResetScrollBarMinimum(kAxisHorizontal, 0);
  }
  TbColorIconDispose(gTrackRowIcon);
  gTrackRowIcon = TbColorIconGet(height >= kTallTrackRowsFrom ? kTallTrackRowIcon : kSmallTrackRowIcon);
}

void RecomputeUiTextSizes() {
  {
    const TracksPortCurrent tracks;
    // Without any port there is no font to measure; the sizes stay.
    if (TbPortCurrentGet() == nullptr) return;
    UseSmallFont();
    GetFontLineHeight(&gSmallFontMeasures);
    FitListFont();
  }
  SetLaneHeaderRowHeight();
  LoadTrackRowHeaderLayout();
  if (gTrackWindow != nullptr) gWindowLayoutHooks.UpdateScrollBarsByKind(gTrackWindow);
  SetSectionsRowHeight(0);

  const int32_t small = gSmallFontMeasures.ascent + gSmallFontMeasures.descent + gSmallFontMeasures.leading;
  gRulerHeight = int16_t(AltLayout() ? (gListFontMeasures.ascent + gListFontMeasures.descent) * 2 + 28
                                     : small * 2 + 13);
  gSmallBlockHeight = int16_t((small + 7) * 3);
  gListBlockHeight = int16_t(gListRowHeight * 3 + 19);
  gLaneHeaderHeight = int16_t(AltLayout() ? (gListRowHeight + 15) * GetStyleWord(kStyleLaneHeaderRows)
                                          : (gListRowHeight + 2) * 3 + 4);
  gEditorHeaderHeight = EditorHeaderHeight();
  ChooseListRowIcon();
}

void SetLaneHeaderRowHeight() {
  gLaneHeaderRowHeight = uint8_t(gListRowHeight + (AltLayout() ? 11 : 4));
  if (gStyleRecordKind != 2) WriteDefaultLaneHeaderLayout();
}

void WriteDefaultLaneHeaderLayout() {
  const int32_t row = gListRowHeight;
  PutStyleWord(kStyleLaneHeaderFirst, 34);
  PutStyleWord(kStyleLaneHeaderFirst + 2, 91);
  for (int k = 0; k < kStyleLaneTabCount; ++k) {
    const int16_t left = int16_t(127 + k * row);
    PutStyleRect(uint16_t(kStyleLaneTabRects + 8 * k),
                 Rect{1, left, int16_t(gLaneHeaderRowHeight), int16_t(left + row + 1)});
  }
  // Four columns right of the tabs: their left edges and widths.
  constexpr int16_t kColumns[4][2] = {{127, 28}, {166, 182}, {350, 192}, {545, 150}};
  for (int c = 0; c < 4; ++c) {
    PutStyleWord(uint16_t(kStyleLaneColumns + 4 * c), 4 * row + kColumns[c][0]);
    PutStyleWord(uint16_t(kStyleLaneColumns + 4 * c + 2), kColumns[c][1]);
  }
  const int16_t labelWidth = gEditorTimeOrigin;
  PutStyleWord(kStyleLaneLabelGap, 2);
  PutStyleWord(kStyleLaneLabelWidth, labelWidth);
  PutStyleWord(kStyleLaneLabelWidth2, labelWidth);
  PutStyleWord(kStyleLaneLabelRight, gEditors.GetNoteEditorRight() - 3 - labelWidth);
}

void SetSectionsRowHeight(int16_t rows) {
  const bool tight = (gDocHeader.documentFlags & kDocFlagTightSectionRows) != 0;
  gSectionsRowHeight = int16_t(gListRowHeight + (AltLayout() ? (tight ? 10 : 13) : (tight ? 0 : 3)));
  if (rows == 0 || gSectionsWindow == nullptr || gSectionsWindow->port == nullptr) return;
  const Rect& bounds = gSectionsWindow->port->portRect;
  ResizeWindowPort(gSectionsWindow->port, int16_t(bounds.right - bounds.left), SectionsHeightForRows(rows));
}

int16_t EditorHeaderHeight() {
  return int16_t((gListRowHeight + 4) * 2 + StyleRect(kStyleBackdropRect).bottom);
}

void DrawTextWithEmboss(ConstStringPtr text, int16_t h, int16_t v, int32_t delta) {
  TbRGBColor fore{};
  TbColorForeGet(&fore);
  if (fore.red == 0 && fore.green == 0 && fore.blue == 0) {
    TbRGBColor light{};
    TbColorBackGet(&light);
    AdjustColorBrightness(&light, delta);
    SetForeColorIfColor(&light);
    TbPenMoveTo(int16_t(h + 1), int16_t(v - 1));
    DrawPascalStringClipped(text);
    SetForeColorIfColor(&fore);
  }
  TbPenMoveTo(h, v);
  DrawPascalStringClipped(text);
}
