// The sizes derived from the zoom step, the fonts and the style record: the
// pitch-axis tables of both axis kinds at every step (and a damaged style's
// octave kept on a 16-bit axis), the keyboard icon of a step, the track row
// height's checks and what it rebuilds, the list rows fitted to a font that
// is too large or too small, the sizes derived from them, the default lane
// headers of a short style record, the Sections rows, and embossed text.
#include "ui/layout_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/colour_resources.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"

namespace {

// Style fields the sizes read.
constexpr uint16_t kPitchBase = 1070, kKeyboardWidthField = 1072, kLaneRowsField = 1338;

// The zoom ratios of steps 0 to 10 as the rules give them.
constexpr double kRatios[11] = {1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.5, 4};
constexpr int16_t kClassicOffsets[12] = {1, 4, 7, 10, 13, 16, 19, 23, 26, 29, 32, 35};

double RatioOf(int step) {
  if (std::abs(step) > 10) return 1;
  return step < 0 ? 1 / kRatios[-step] : kRatios[step];
}
int16_t Rounded(double value) { return int16_t(std::trunc(value + 0.5)); }

// Icons told apart by their widths: the keyboard of a step and the two
// track-row icons; Windows icons told apart by their images.
constexpr int16_t kKeyboard = 600, kKeyboardStep1 = 6000, kLargeKeyboard = 4000;
std::string IconSource(int16_t id, int width) {
  return "resource 'cicn' " + std::to_string(id) + " { size " + std::to_string(width) +
         " 1 depth 8 mask \"FFFF\" bitmap \"FFFF\" pixels \"" + std::string(size_t(width) * 2, '0') +
         "\" entry 0 rgb 0 0 0 }\n";
}
std::string WindowsIconSource(int16_t id, int side) {
  return "resource 'KICO' " + std::to_string(id) + " { image " + std::to_string(side) + " " + std::to_string(side) +
         " bits 32 bytes \"00112233\" }\n";
}

class LayoutSizes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string source = IconSource(kKeyboard, 4) + IconSource(kKeyboardStep1, 6) + IconSource(131, 8) +
                         IconSource(132, 10) + IconSource(kLargeKeyboard, 12);
    for (int16_t id : {3115, 3116, 3118, 3119}) source += WindowsIconSource(id, id - 3100);
    file_ = OpenCompiledResources(MakeTestFolder("layout-sizes"), source);
  }
  static void TearDownTestSuite() {
    if (file_ != -1) TbResourceFileClose(file_);
  }
  void SetUp() override {
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
    std::memset(gStyle, 0, sizeof gStyle);
    gStyleRecordKind = 2;
    const Rect bounds{0, 0, 60, 200};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    savedWindows_ = gWindows;
    savedLayout_ = gWindowLayoutHooks;
    savedEditors_ = gEditors;
    gTrackWindow = nullptr;
    gSectionsWindow = nullptr;
    gListFont = 1;
    gListFontLineHeight = 13;
    gDocHeader.documentFlags = 0;
  }
  void TearDown() override {
    gWindows = savedWindows_;
    gWindowLayoutHooks = savedLayout_;
    gEditors = savedEditors_;
    gTrackWindow = nullptr;
    gSectionsWindow = nullptr;
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    std::memset(gStyle, 0, sizeof gStyle);
  }

  static void SetStyleWord(uint16_t offset, int16_t value) { StoreField<int16_t>(gStyle, offset, value); }

  // The list font's measures at a line height, taken the way any drawing
  // code would.
  static TbFontInfo ListMeasures(int16_t lineHeight) {
    SetTextFontAndHeight(gListFont, lineHeight);
    TbFontInfo info{};
    TbFontInfoGet(&info);
    return info;
  }
  static int16_t ListRow(int16_t lineHeight) {
    const TbFontInfo info = ListMeasures(lineHeight);
    return int16_t(info.ascent + info.descent + info.leading + 1);
  }

  static int16_t file_;
  TbPort* port_ = nullptr;
  WindowsHooks savedWindows_{};
  WindowLayoutHooks savedLayout_{};
  EditorsHooks savedEditors_{};
};

int16_t LayoutSizes::file_ = -1;

TEST_F(LayoutSizes, ClassicAxisFollowsTheRatioOfEveryStep) {
  // The rules' own examples first.
  struct Example {
    int16_t step, octave;
    std::vector<int16_t> offsets;
  } examples[] = {
      {0, 38, {1, 4, 7, 10, 13, 16, 19, 23, 26, 29, 32, 35}},
      {4, 76, {2, 8, 14, 20, 26, 32, 38, 46, 52, 58, 64, 70}},
      {-4, 19, {1, 2, 4, 5, 7, 8, 10, 12, 13, 15, 16, 18}},
  };
  for (const Example& e : examples) {
    ApplyZoomStep(e.step);
    EXPECT_EQ(gOctaveHeight, e.octave) << e.step;
    EXPECT_EQ(std::vector<int16_t>(gSemitoneOffsets, gSemitoneOffsets + 12), e.offsets) << e.step;
  }
  gEditorHeaderHeight = 40;
  gEditorTimeOrigin = 77;
  for (int step = -12; step <= 12; ++step) {
    SCOPED_TRACE(step);
    gPitchCacheKey = 7;
    ApplyZoomStep(int16_t(step));
    const double r = RatioOf(step);
    EXPECT_EQ(gOctaveHeight, Rounded(r * 38));
    EXPECT_EQ(gSemitoneHeight, Rounded(r * 3));
    EXPECT_EQ(gKeyboardWidth, 28);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(gSemitoneOffsets[k], Rounded(kClassicOffsets[k] * r)) << k;
    const uint8_t black = uint8_t(Rounded(2 * r));
    EXPECT_EQ(std::vector<uint8_t>(gBlackKeyWidths, gBlackKeyWidths + 7),
              (std::vector<uint8_t>{black, black, 0, black, black, black, 0}));
    for (int n = 0; n < kNoteYCount; ++n)
      ASSERT_EQ(gNoteYTable[131 - n], (n / 12) * gOctaveHeight + Rounded(kClassicOffsets[n % 12] * r)) << n;
    EXPECT_EQ(gKeyboardRect.top, 40);
    EXPECT_EQ(gKeyboardRect.left, 0);
    EXPECT_EQ(gKeyboardRect.bottom, 40 + gOctaveHeight);
    EXPECT_EQ(gKeyboardRect.right, 77);
    EXPECT_EQ(gPitchCacheKey, 0xFFFF);
  }
  ApplyZoomStep(0);
}

TEST_F(LayoutSizes, StyleAxisKeepsWholeSemitonesAndAtLeastOneOctaveOfTwelve) {
  SetStyleWord(kPitchBase, 48);
  SetStyleWord(kKeyboardWidthField, 33);
  struct Case {
    int16_t step, octave;
  } cases[] = {{0, 48}, {1, 60}, {2, 72}, {3, 84}, {10, 192}, {-1, 36}, {-3, 12}, {-4, 12}, {-10, 12}, {11, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ApplyZoomStep(c.step);
    const double r = RatioOf(c.step);
    EXPECT_EQ(gOctaveHeight, c.octave);
    EXPECT_EQ(gSemitoneHeight, c.octave / 12 - 1);
    EXPECT_EQ(gKeyboardWidth, 33);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(gSemitoneOffsets[k], Rounded(c.octave * k / 12.0)) << k;
    for (int n = 0; n < kNoteYCount; ++n)
      ASSERT_EQ(gNoteYTable[131 - n], (n / 12) * c.octave + Rounded(c.octave * (n % 12) / 12.0) + Rounded(r)) << n;
  }
  // A damaged style gives no octave below twelve pixels and none whose
  // eleven octaves would wrap a 16-bit position.
  for (int16_t base : {int16_t(5), int16_t(-300), int16_t(30000)}) {
    SetStyleWord(kPitchBase, base);
    for (int16_t step : {int16_t(-10), int16_t(0), int16_t(10)}) {
      SCOPED_TRACE(testing::Message() << base << " at " << step);
      ApplyZoomStep(step);
      EXPECT_GE(gOctaveHeight, 12);
      EXPECT_GE(gSemitoneHeight, 0);
      for (int i = 1; i < kNoteYCount; ++i) ASSERT_LT(gNoteYTable[i], gNoteYTable[i - 1]) << i;
    }
  }
  ApplyZoomStep(0);
}

TEST_F(LayoutSizes, KeyboardIconOfTheStepOrThePlainOne) {
  SetStyleWord(kStyleKeyboardIcon, kKeyboard);
  gKeyboardIconId = 0;
  struct Case {
    int16_t step, wantedId;
    int width;  // of the icon in slot 1
  } cases[] = {
      {1, kKeyboardStep1, 6},
      {0, kKeyboard, 4},
      // Step 2 has no icon of its own: the plain one.
      {2, kKeyboard * 10 + 1, 4},
      // Step 11 sizes as step 0 but asks for its own icon.
      {11, kKeyboard * 10 + 10, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ApplyZoomStep(c.step);
    EXPECT_EQ(gKeyboardIconId, c.wantedId);
    ASSERT_NE(gSchemeIcons[1], nullptr);
    EXPECT_EQ(gSchemeIcons[1]->width, c.width);
  }
  EXPECT_EQ(gOctaveHeight, 38);
  // A keyboard id whose step ids would pass the 16-bit ids keeps its plain
  // icon at every step.
  SetStyleWord(kStyleKeyboardIcon, kLargeKeyboard);
  for (int16_t step : {int16_t(0), int16_t(3), int16_t(10), int16_t(-10)}) {
    ApplyZoomStep(step);
    EXPECT_EQ(gKeyboardIconId, kLargeKeyboard) << step;
    ASSERT_NE(gSchemeIcons[1], nullptr);
    EXPECT_EQ(gSchemeIcons[1]->width, 12) << step;
  }
  DisposeSchemeIcons();
  gKeyboardIconId = 0;
}

int gSummaryRebuilds = 0;
std::vector<std::pair<int16_t, int16_t>> gLayouts;

TEST_F(LayoutSizes, TrackRowHeightIsCheckedAndSmallRowsRebuildTheSummaries) {
  gWindows.RebuildAllTrackSummaries = [] { ++gSummaryRebuilds; };
  gWindowLayoutHooks.ResizeAndLayout = [](WindowRecord*, int16_t width, int16_t height) {
    gLayouts.emplace_back(width, height);
  };
  WindowRecord tracks{};
  tracks.port = port_;
  gTrackWindow = &tracks;
  struct Case {
    int16_t from, to;
    bool taken, rebuilt;
  } cases[] = {
      {16, 10, false, false}, {16, 151, false, false}, {16, 16, false, false},
      {16, 14, true, true},   {14, 16, true, false},   {15, 14, true, true},
      {14, 11, true, false},  {11, 150, true, false},  {40, 12, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    ApplyTrackRowHeight(c.from);
    gSummaryRebuilds = 0;
    gLayouts.clear();
    SetTrackRowHeight(c.to);
    EXPECT_EQ(gTrackRowHeightSetting, c.taken ? c.to : c.from);
    EXPECT_EQ(gSummaryRebuilds, c.rebuilt ? 1 : 0);
    // A new height lays the window out again at its own size.
    const std::vector<std::pair<int16_t, int16_t>> atItsSize{{200, 60}};
    EXPECT_EQ(gLayouts, c.taken ? atItsSize : decltype(gLayouts){});
    // Rows above 30 take the taller icon.
    ASSERT_NE(gTrackRowIcon, nullptr);
    EXPECT_EQ(gTrackRowIcon->width, gTrackRowHeightSetting > 30 ? 10 : 8);
  }
  EXPECT_EQ(TbPortCurrentGet(), port_);
}

// The sizes derived from the list row, in the normal and the alternative
// layout, over a backdrop of the style.
void ExpectDerivedSizes(const TbFontInfo& small, const TbFontInfo& list, bool alt, int16_t laneRows) {
  const int32_t s = small.ascent + small.descent + small.leading;
  const int32_t row = gListRowHeight;
  EXPECT_EQ(gRulerHeight, alt ? (list.ascent + list.descent) * 2 + 28 : s * 2 + 13);
  EXPECT_EQ(gSmallBlockHeight, (s + 7) * 3);
  EXPECT_EQ(gListBlockHeight, row * 3 + 19);
  EXPECT_EQ(gLaneHeaderHeight, alt ? (row + 15) * laneRows : (row + 2) * 3 + 4);
  EXPECT_EQ(gLaneHeaderRowHeight, row + (alt ? 11 : 4));
  EXPECT_EQ(gEditorHeaderHeight, (row + 4) * 2 + StyleRect(kStyleBackdropRect).bottom);
  EXPECT_EQ(gSectionsRowHeight, row + (alt ? 13 : 3));
}

TEST_F(LayoutSizes, ListRowsComeFromTheListFontAndTheOtherSizesFromThem) {
  TbTextFontSet(1);
  TbTextSizeSet(7);
  TbFontInfo small{};
  TbFontInfoGet(&small);
  PutStyleRect(kStyleBackdropRect, Rect{0, 0, 25, 100});
  SetStyleWord(kLaneRowsField, 3);
  for (bool alt : {false, true}) {
    for (int16_t lineHeight : {int16_t(9), int16_t(11), int16_t(13), int16_t(18)}) {
      SCOPED_TRACE(testing::Message() << lineHeight << (alt ? " alternative" : ""));
      gDrawFlags = alt ? kDrawFlagAltLayout : 0;
      const TbFontInfo list = ListMeasures(lineHeight);
      gListFontLineHeight = lineHeight;
      RecomputeUiTextSizes();
      EXPECT_EQ(gListFontLineHeight, lineHeight);
      EXPECT_EQ(gListRowHeight, list.ascent + list.descent + list.leading + 1);
      EXPECT_EQ(gListTextHeight, list.descent);
      EXPECT_EQ(gSmallFontMeasures.ascent, small.ascent);
      EXPECT_EQ(gSmallFontMeasures.descent, small.descent);
      ExpectDerivedSizes(small, list, alt, 3);

      // The list-row icon by the row less the leading: 15 is index 4.
      const int32_t i = std::min(8, std::max(0, gListRowHeight - list.leading - 11));
      const int16_t id = i <= 1 ? 3115 : i <= 3 ? 3116 : i == 4 ? 3118 : 3119;
      const int16_t sizes[9] = {48, 48, 48, 56, 48, 52, 54, 56, 64};
      EXPECT_EQ(gListRowIcon.tag, FourCC("BARH"));
      EXPECT_EQ(gListRowIcon.size, sizes[i]);
      ASSERT_NE(gListRowIcon.icon, 0);
      EXPECT_EQ(gListRowIcon.icon, TbResourceGet(FourCC("KICO"), id));
    }
  }
  EXPECT_EQ(TbPortCurrentGet(), port_);
}

TEST_F(LayoutSizes, ListFontOutsideTheRowLimitsIsResizedOneStepAtATime) {
  // Too large: shrunk until the rows are 23 pixels or less, and no further.
  gListFontLineHeight = 40;
  ASSERT_GT(ListRow(40), 23);
  RecomputeUiTextSizes();
  EXPECT_LE(gListRowHeight, 23);
  EXPECT_GT(ListRow(int16_t(gListFontLineHeight + 1)), 23);
  EXPECT_EQ(gListRowHeight, ListRow(gListFontLineHeight));

  // Too small: grown until the rows are at least 5 pixels.
  gListFontLineHeight = 3;
  if (ListRow(3) < 5) {
    RecomputeUiTextSizes();
    EXPECT_GE(gListRowHeight, 5);
    EXPECT_LT(ListRow(int16_t(gListFontLineHeight - 1)), 5);
  }
  gListFontLineHeight = 13;
  RecomputeUiTextSizes();
}

TEST_F(LayoutSizes, WithoutAnyPortTheSizesStay) {
  RecomputeUiTextSizes();
  const int16_t row = gListRowHeight, ruler = gRulerHeight;
  TbPortCurrentSet(nullptr);
  gListFontLineHeight = 40;
  RecomputeUiTextSizes();
  EXPECT_EQ(gListRowHeight, row);
  EXPECT_EQ(gRulerHeight, ruler);
  EXPECT_EQ(gListFontLineHeight, 40);
  gListFontLineHeight = 13;
}

TEST_F(LayoutSizes, ShortStyleRecordGetsTheDefaultLaneHeaders) {
  gEditorTimeOrigin = 60;
  gEditors.GetNoteEditorRight = [] { return int16_t(900); };
  for (int16_t kind : {int16_t(1), int16_t(2)}) {
    SCOPED_TRACE(kind);
    std::memset(gStyle, 0, sizeof gStyle);
    gStyleRecordKind = kind;
    gListRowHeight = 15;
    SetLaneHeaderRowHeight();
    EXPECT_EQ(gLaneHeaderRowHeight, 19);
    if (kind == 2) {
      // The full record carries its own layout, which stays.
      for (uint16_t offset = 1140; offset < 1200; ++offset) ASSERT_EQ(gStyle[offset], 0) << offset;
      continue;
    }
    EXPECT_EQ(GetStyleWord(1140), 34);
    EXPECT_EQ(GetStyleWord(1142), 91);
    for (int k = 0; k < 4; ++k) {
      const Rect r = StyleRect(uint16_t(1144 + 8 * k));
      EXPECT_EQ(r.left, 127 + k * 15);
      EXPECT_EQ(r.top, 1);
      EXPECT_EQ(r.right, 127 + k * 15 + 16);
      EXPECT_EQ(r.bottom, 19);
    }
    const int16_t words[][2] = {{1176, 60 + 127}, {1178, 28},  {1180, 60 + 166}, {1182, 182},
                                {1184, 60 + 350}, {1186, 192}, {1188, 60 + 545}, {1190, 150},
                                {1196, 2},        {1194, 60},  {1198, 60},       {1192, 900 - 3 - 60}};
    for (const auto& w : words) EXPECT_EQ(GetStyleWord(uint16_t(w[0])), w[1]) << w[0];
  }
}

TEST_F(LayoutSizes, SectionsRowsByLayoutAndDocumentFlag) {
  gListRowHeight = 15;
  struct Case {
    bool alt, tight;
    int16_t row;
  } cases[] = {{false, false, 18}, {false, true, 15}, {true, false, 28}, {true, true, 25}};
  for (const Case& c : cases) {
    gDrawFlags = c.alt ? kDrawFlagAltLayout : 0;
    gDocHeader.documentFlags = c.tight ? kDocFlagTightSectionRows : 0;
    SetSectionsRowHeight(0);
    EXPECT_EQ(gSectionsRowHeight, c.row) << c.alt << c.tight;
  }
}

TEST_F(LayoutSizes, EmbossedTextHasALightCopyBehindBlackTextOnly) {
  const Rect bounds{0, 0, 60, 200};
  TbPort* expected = nullptr;
  ASSERT_EQ(TbOffscreenNew(&expected, 0, &bounds), noErr);
  const TbRGBColor grey{0x8000, 0x8000, 0x8000}, black{0, 0, 0}, blue{0, 0, 0xFFFF};
  const auto text = P("Kestel 88");
  const uint8_t savedOptions = gOptionBits;
  gOptionBits |= kOptionColorDrawing;
  for (const bool isBlack : {true, false}) {
    SCOPED_TRACE(isBlack);
    const TbRGBColor fore = isBlack ? black : blue;
    // The reference: the copy one pixel right and up in the background
    // lightened by the delta, then the text itself.
    for (TbPort* port : {port_, expected}) {
      TbPortCurrentSet(port);
      TbColorBackSet(&grey);
      TbTextFontSet(1);
      TbTextSizeSet(12);
      DrawSurfaceFill(port->surface, 0xFF808080);
    }
    TbPortCurrentSet(expected);
    if (isBlack) {
      TbRGBColor light = {0x8000 + 0x3000, 0x8000 + 0x3000, 0x8000 + 0x3000};
      TbColorForeSet(&light);
      TbPenMoveTo(21, 29);
      TbTextDraw(text.data());
    }
    TbColorForeSet(&fore);
    TbPenMoveTo(20, 30);
    TbTextDraw(text.data());

    TbPortCurrentSet(port_);
    TbColorForeSet(&fore);
    DrawTextWithEmboss(text.data(), 20, 30, 0x3000);
    TbRGBColor after{};
    TbColorForeGet(&after);
    EXPECT_EQ(after.blue, fore.blue);
    int32_t differing = 0, light = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        const uint32_t pixel = DrawSurfacePixel(port_->surface, x, y);
        differing += pixel != DrawSurfacePixel(expected->surface, x, y);
        light += (pixel & 0xFF) > 0x80 && (pixel & 0xFF) == ((pixel >> 8) & 0xFF);
      }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(light > 0, isBlack);
  }
  TbPortCurrentSet(port_);
  TbOffscreenDispose(expected);
  gOptionBits = savedOptions;
}

}  // namespace
