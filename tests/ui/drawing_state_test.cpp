// The drawing state saved and restored around a routine that changes every
// field of it: on a deep display the RGB colours and the pixel patterns come
// back, on a one-bit display the classic colours and the plain background
// pattern, and the drawing after the restore matches drawing that never
// saw the routine.
#include "ui/drawing_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bytes.h"
#include "platform/draw/classic_colors.h"
#include "platform/draw/pixpat.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "ui/colours.h"

namespace {

// Checks that saving the drawing state, changing it and restoring it leaves a port as it was. The
// deep test prepares two ports alike, sends only the first through the change and the restore,
// then draws the same probe on both and compares their surfaces pixel by pixel. The one-bit test
// compares field values read before, between and after the calls. Both lean on one current port:
// the setters, Read and Probe act on whichever port was made current last, so each step follows a
// TbPortCurrentSet.
constexpr int kSize = 24;
constexpr TbRGBColor kGreen{0x2000, 0x8000, 0x3000}, kCream{0xFFFF, 0xF000, 0xC000};
constexpr TbRGBColor kMagenta{0xFFFF, 0, 0xFFFF}, kNavy{0, 0, 0x8000};
constexpr TbPattern kStripes{{0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F}};
constexpr TbPattern kDots{{0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0}};

bool Same(const TbRGBColor& a, const TbRGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
bool Same(const TbPattern& a, const TbPattern& b) { return std::memcmp(a.bits, b.bits, sizeof a.bits) == 0; }

// Builds a pattern with pixels of its own, two across and one down. The deep test's plainPix
// differs in having 0 in its first field and no pixels, and its background comes back as a plain
// pattern.
TbPixPattern Colour(uint32_t first, uint32_t second) { return TbPixPattern{1, kTbPatternGray, 2, 1, {first, second}}; }

// Everything a drawing state covers, read from the current port.
struct PortState {
  TbRGBColor fore, back;
  TbPenState pen;
  int16_t textMode;
  const TbPixPattern* penPix;
  const TbPixPattern* backPix;
  TbPattern backPattern;
  int32_t classicFore, classicBack;
};

// Needs a current port, since two of the fields are read straight through its pointer. The pixel
// patterns are kept as pointers, so later checks ask for the same object and not for an equal one.
PortState Read() {
  PortState s{};
  TbColorForeGet(&s.fore);
  TbColorBackGet(&s.back);
  TbPenStateGet(&s.pen);
  s.textMode = TbPortCurrentGet()->textMode;
  s.penPix = TbPenPixPatternGet();
  s.backPix = TbBackPixPatternGet();
  s.backPattern = TbPortCurrentGet()->backPattern;
  s.classicFore = TbClassicForeColorGet();
  s.classicBack = TbClassicBackColorGet();
  return s;
}

// Compares raw bytes, so a difference in any field of the pen state fails the check.
bool SamePen(const TbPenState& a, const TbPenState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class DrawingStateTest : public ::testing::Test {
 protected:
  // Both surfaces start with the same fill, so a later difference in pixels can come only from the
  // drawing.
  void SetUp() override {
    savedOptions_ = gOptionBits;
    savedDepth_ = gScreenDepth;
    for (auto*& surface : surfaces_) {
      surface = DrawSurfaceNew(kSize, kSize);
      DrawSurfaceFill(surface, 0xFFFFFFFF);
    }
    for (int i = 0; i < 2; ++i) ports_[i] = TbPortNewOnSurface(surfaces_[i]);
  }
  void TearDown() override {
    gOptionBits = savedOptions_;
    gScreenDepth = savedDepth_;
    // The ports go before the surfaces they were made on.
    for (TbPort* port : ports_) TbPortDispose(port);
    for (DrawSurface* surface : surfaces_) DrawSurfaceFree(surface);
  }

  // Sets the option bit and the depth together; the tests expect the saved colorFlag to be 1 for
  // the deep display and 0 for the one-bit one.
  void Display(bool deep) {
    gOptionBits = deep ? kOptionDeepDisplay : 0;
    gScreenDepth = deep ? 32 : 1;
  }

  // The caller's state before it calls the routine.
  void Prepare(const TbPixPattern* backPix) {
    TbColorForeSet(&kGreen);
    TbColorBackSet(&kCream);
    TbPenMoveTo(3, 4);
    TbPenSize(2, 3);
    TbPenModeSet(kTbModePatCopy);
    TbPenPatternSet(&kStripes);
    TbTextModeSet(kTbModeSrcOr);
    TbBackPatternSet(&kDots);
    // Set after kDots on purpose: a null pattern leaves kDots as the background, while the one-bit
    // pixel pattern is expected to put its own kStripes in their place.
    TbBackPixPatternSet(backPix);
    TbPenPixPatternSet(&penPix_);
    TbClassicForeColorSet(205);
    TbClassicBackColorSet(69);
  }

  // A routine that changes every field of the drawing state.
  void ChangeEverything() {
    // Each value here differs from the one in Prepare, so a field that the restore misses shows up
    // as a mismatch.
    TbColorForeSet(&kMagenta);
    TbColorBackSet(&kNavy);
    TbPenMoveTo(17, 11);
    TbPenSize(5, 1);
    TbPenModeSet(kTbModePatXor);
    TbPenPatternSet(&kTbPatternDarkGray);
    TbTextModeSet(kTbModeSrcCopy);
    TbBackPatternSet(&kTbPatternLightGray);
    TbBackPixPatternSet(&otherPix_);
    TbPenPixPatternSet(&otherPix_);
    TbClassicForeColorSet(341);
    TbClassicBackColorSet(409);
  }

  // Drawing that reads every state the drawing calls use: the background
  // erases, the pen paints and draws a line from its location.
  void Probe() {
    const Rect erase{0, 0, kSize, kSize / 2};
    TbPixPatternRectErase(&erase);
    // The painted rectangle begins at 12, where the erased one ends, so the paint hides none of
    // the background.
    const Rect paint{2, kSize / 2, kSize - 2, kSize - 2};
    TbRectPaint(&paint);
    // Starts at the pen location, so a pen left at 17, 11 instead of 3, 4 gives another line. It
    // also moves the pen, which is why each case prepares its ports again.
    TbPenLineTo(kSize - 1, kSize - 1);
  }

  void ExpectSamePixels() {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        ASSERT_EQ(DrawSurfacePixel(surfaces_[0], x, y), DrawSurfacePixel(surfaces_[1], x, y)) << x << "," << y;
      }
  }

  TbPixPattern penPix_ = Colour(0xFF0000, 0x00FF00);
  TbPixPattern backPix_ = Colour(0x0000FF, 0xFFFF00);
  TbPixPattern otherPix_ = Colour(0x123456, 0x654321);
  // Index 0 goes through the save and restore, index 1 is the reference.
  DrawSurface* surfaces_[2] = {};
  TbPort* ports_[2] = {};
  uint8_t savedOptions_ = 0;
  int16_t savedDepth_ = 0;
};

TEST_F(DrawingStateTest, DeepDisplayGetsEveryColourFieldBackAndDrawsAsBefore) {
  const TbPixPattern plainPix{0, kStripes, 0, 0, {}};
  struct Case {
    const char* name;
    const TbPixPattern* backPix;
  } cases[] = {{"plain background", nullptr}, {"colour background", &backPix_}, {"one-bit pixel pattern", &plainPix}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display(true);
    // The reference port draws without the routine between.
    TbPortCurrentSet(ports_[1]);
    Prepare(c.backPix);
    Probe();

    TbPortCurrentSet(ports_[0]);
    Prepare(c.backPix);
    const PortState before = Read();
    DrawingState state;
    SaveDrawingState(&state);
    EXPECT_EQ(state.colorFlag, 1);
    ChangeEverything();
    RestoreDrawingState(&state);
    const PortState after = Read();

    EXPECT_TRUE(Same(after.fore, before.fore));
    EXPECT_TRUE(Same(after.back, before.back));
    EXPECT_TRUE(SamePen(after.pen, before.pen));
    EXPECT_EQ(after.textMode, before.textMode);
    EXPECT_EQ(after.penPix, &penPix_);
    if (c.backPix == &backPix_) {
      EXPECT_EQ(after.backPix, &backPix_);
    } else {
      // A background without pixels comes back as its plain pattern.
      EXPECT_EQ(after.backPix, nullptr);
      EXPECT_TRUE(Same(after.backPattern, c.backPix == nullptr ? kDots : kStripes));
    }
    Probe();
    // The surfaces are not cleared between cases; they stay comparable because both receive the
    // same drawing each time.
    ExpectSamePixels();
  }
}

TEST_F(DrawingStateTest, OneBitDisplayRestoresTheClassicHalfAndNeverTheRgbColours) {
  Display(false);
  TbPortCurrentSet(ports_[0]);
  Prepare(nullptr);
  const PortState before = Read();
  DrawingState state;
  SaveDrawingState(&state);
  EXPECT_EQ(state.colorFlag, 0);
  // Prepare did set penPix_, yet on a one-bit display the record must hold null for it.
  EXPECT_EQ(LoadField<const TbPixPattern*>(&state, offsetof(DrawingState, penPixPattern)), nullptr);
  EXPECT_EQ(LoadField<const TbPixPattern*>(&state, offsetof(DrawingState, backPixPattern)), nullptr);
  ChangeEverything();
  // Taken between the change and the restore, because the RGB colours are expected to match this
  // state and not the one before.
  const PortState changed = Read();
  RestoreDrawingState(&state);
  const PortState after = Read();

  EXPECT_EQ(after.classicFore, 205);
  EXPECT_EQ(after.classicBack, 69);
  EXPECT_TRUE(Same(after.backPattern, kDots));
  EXPECT_EQ(after.backPix, nullptr);
  EXPECT_TRUE(SamePen(after.pen, before.pen));
  EXPECT_EQ(after.textMode, before.textMode);
  // The RGB colours are what the routine left.
  EXPECT_TRUE(Same(after.fore, changed.fore));
  EXPECT_TRUE(Same(after.back, changed.back));
}

TEST_F(DrawingStateTest, NoCurrentPortLeavesTheRecordAlone) {
  TbPortCurrentSet(nullptr);
  DrawingState state;
  // A fill that no save would leave by chance: if colorFlag still reads 0xA5, the save did not
  // write it.
  std::memset(&state, 0xA5, sizeof state);
  SaveDrawingState(&state);
  EXPECT_EQ(state.colorFlag, 0xA5);
  // The record holds only fill bytes here, so the restore has to return without using them.
  RestoreDrawingState(&state);
}

TEST_F(DrawingStateTest, NewPortIsClassicBlackOnWhite) {
  TbPortCurrentSet(ports_[0]);
  EXPECT_EQ(TbClassicForeColorGet(), kTbClassicBlack);
  EXPECT_EQ(TbClassicBackColorGet(), kTbClassicWhite);
  EXPECT_EQ(TbPenPixPatternGet(), nullptr);
}

}  // namespace
