// Picture bounds of classic pictures, add-on markers, null and damaged
// pictures; pictures rendered into an offscreen kept while their bounds
// stay; and the column layout a scheme leaves.
#include "ui/transport_backdrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/draw/offscreen.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"

namespace {

// Feeds small made-up pictures to the backdrop code and checks the bounds it reads, the offscreens
// it keeps and the column layout it derives. The classic pictures live in one resource file,
// opened for the whole suite and found by id, while the bounds test builds loose handles of its
// own. Layout results land in globals and in gStyle, so TearDown clears the style, the column
// offscreen and the current port after each test.
constexpr int16_t kPictureId = 30300, kTallPictureId = 30301, kColumnPictureId = 30302;

// Writes the ten byte head of a classic picture, with size, top and left zero and height and width
// high byte first: 200 by 44 gives 0, 200, 0, 44. The image behind it is 1 by 1, so bounds such as
// 20 by 30 can only have come from the head.
std::vector<uint8_t> Picture(int16_t height, int16_t width) {
  std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                                uint8_t(width)};
  const std::vector<uint8_t> png = MakePng(1, 1, {0xFF808080});
  bytes.insert(bytes.end(), png.begin(), png.end());
  return bytes;
}

// The caller owns the handle and has to dispose of it.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
  const Handle h = TbHandleNew(int32_t(bytes.size()));
  std::memcpy(TbHandleDeref(h), bytes.data(), bytes.size());
  return h;
}

bool Same(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class TransportBackdrop : public ::testing::Test {
 protected:
  // The file stays open and is read, not changed, by the tests, so one per suite is enough.
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("transport-backdrop") + "/pictures");
    ASSERT_NE(file_, -1);
    AddResource(FourCC("PICT"), kPictureId, Picture(20, 30));
    AddResource(FourCC("PICT"), kTallPictureId, Picture(40, 30));
    AddResource(FourCC("PICT"), kColumnPictureId, Picture(200, 44));
  }
  static void TearDownTestSuite() { TbResourceFileClose(file_); }
  void TearDown() override {
    // The layout is read from gStyle, so a column picture set by one test would give the next one
    // a column too.
    std::memset(gStyle, 0, sizeof gStyle);
    if (gTransportColumn != nullptr) TbOffscreenDispose(gTransportColumn);
    // The pointer is cleared along with the disposal, or the next layout or TearDown would meet a
    // dead offscreen.
    gTransportColumn = nullptr;
    TbPortCurrentSet(nullptr);
  }
  static int16_t file_;
};
int16_t TransportBackdrop::file_ = -1;

TEST_F(TransportBackdrop, PictureBoundsByKind) {
  const Handle classic = HandleOf(Picture(20, 30));
  const Handle marker = HandleOf({'x', 'T', 'S', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Four bytes end before the rectangle is complete.
  const Handle shortPicture = HandleOf({0, 0, 0, 0});
  EXPECT_TRUE(IsBigEndianPicture(classic));
  EXPECT_FALSE(IsBigEndianPicture(marker));
  // A null picture counts as classic, so it takes the classic path through the bounds check below.
  EXPECT_TRUE(IsBigEndianPicture(0));

  // The nines show which sides a call writes and which it leaves alone.
  Rect r{9, 9, 9, 9};
  EXPECT_EQ(GetPictureBoundsAuto(classic, &r), noErr);
  EXPECT_TRUE(Same(r, Rect{0, 0, 20, 30}));
  // A marker whose image was never loaded has no size yet.
  EXPECT_EQ(GetPictureBoundsAuto(marker, &r), noErr);
  EXPECT_TRUE(Same(r, Rect{0, 0, 0, 0}));
  r = Rect{9, 9, 9, 9};
  EXPECT_EQ(GetPictureBoundsAuto(0, &r), noErr);
  EXPECT_TRUE(Same(r, Rect{0, 0, 0, 9}));  // the right side untouched
  r = Rect{9, 9, 9, 9};
  // The error still comes with a cleared bottom, so a caller that ignores it does not see the old
  // height.
  EXPECT_EQ(GetPictureBoundsAuto(shortPicture, &r), kErrResourceBadFormat);
  EXPECT_EQ(r.bottom, 0);
  for (Handle h : {classic, marker, shortPicture}) TbHandleDispose(h);
}

TEST_F(TransportBackdrop, AnOffscreenIsKeptWhileThePicturesBoundsStay) {
  TbPort* slot = nullptr;
  Rect bounds{0, 0, 0, 0};
  ASSERT_EQ(RenderPictureOffscreen(&slot, &bounds, kPictureId), noErr);
  TbPort* const first = slot;
  EXPECT_TRUE(Same(bounds, Rect{0, 0, 20, 30}));
  EXPECT_EQ(TbPortCurrentGet(), slot);
  ASSERT_EQ(RenderPictureOffscreen(&slot, &bounds, kPictureId), noErr);
  // The same id has the same bounds, so the very same port must come back rather than a new one.
  EXPECT_EQ(slot, first);
  ASSERT_EQ(RenderPictureOffscreen(&slot, &bounds, kTallPictureId), noErr);
  // The height goes from 20 to 40, so the old offscreen no longer fits. The size is compared and
  // not the pointer, because a new port may be given the old one's address.
  EXPECT_TRUE(Same(slot->portRect, Rect{0, 0, 40, 30}));
  EXPECT_EQ(RenderPictureOffscreen(&slot, &bounds, 30399), kErrResNotFound);
  // The offscreen became the current port when it was rendered, so it is unset before being
  // disposed of.
  TbPortCurrentSet(nullptr);
  TbOffscreenDispose(slot);
}

TEST_F(TransportBackdrop, TheColumnLayoutFollowsTheStyle) {
  // Neither a fader track icon nor a column picture: the defaults, no column.
  LayoutToolBar();
  EXPECT_EQ(gColumnItemWidth, 35);
  EXPECT_EQ(gColumnHeight, 259);
  EXPECT_EQ(gFaderSpan, 94);
  EXPECT_EQ(gFaderStart, 7);
  EXPECT_EQ(gTransportColumn, nullptr);

  // A column picture gives the column its size and its items.
  StoreField<int16_t>(gStyle, kStyleColumnPicture, kColumnPictureId);
  LayoutToolBar();
  EXPECT_EQ(gColumnItemWidth, 44);
  EXPECT_EQ(gColumnHeight, 200);
  ASSERT_NE(gTransportColumn, nullptr);
  // A rectangle is kept in the style as four words, top, left, bottom, right, at two byte steps,
  // so neighbouring rectangles start 8 bytes apart.
  const auto at = [](uint16_t offset) {
    return Rect{GetStyleWord(offset), GetStyleWord(offset + 2), GetStyleWord(offset + 4), GetStyleWord(offset + 6)};
  };
  // Items are 14 high and the first two start 16 apart, at 0 and 16. They take the full column
  // width of 44, except the one at 104, which is inset by 11 on both sides: 11 to 33.
  EXPECT_TRUE(Same(at(64), Rect{0, 0, 14, 44}));
  EXPECT_TRUE(Same(at(72), Rect{16, 0, 30, 44}));
  EXPECT_TRUE(Same(at(96), Rect{80, 0, 94, 44}));
  EXPECT_TRUE(Same(at(104), Rect{109, 11, 123, 33}));  // after the gap, narrower
  EXPECT_TRUE(Same(at(120), Rect{64 + 48, 0, 78 + 48, 44}));
}

TEST_F(TransportBackdrop, AFaderIconWithoutASizeLeavesTheFaderWhereItWas) {
  gFaderIconRect = Rect{1, 2, 3, 4};
  gFaderSpan = 94;
  // The icons below are locals, so the global pointer has to be put back before the test returns.
  TbColorIcon* const saved = gFaderIcon;
  TbColorIcon empty{0, 0, {}, {}};
  gFaderIcon = &empty;
  PlaceFaderIcon();
  EXPECT_TRUE(Same(gFaderIconRect, Rect{1, 2, 3, 4}));
  EXPECT_EQ(gFaderSpan, 94);
  // A sized icon is centred across the column, under its upper cells.
  TbColorIcon icon{15, 40, std::vector<uint32_t>(600), std::vector<uint8_t>(600, 1)};
  gFaderIcon = &icon;
  // Width and height are set here so that the result does not depend on which test laid out the
  // column before.
  gColumnItemWidth = 35;
  gColumnHeight = 259;
  PlaceFaderIcon();
  // The 15 wide icon in a 35 wide column starts at (35 - 15) / 2 = 10 and ends at 25; its 40 rows
  // run from 128 to 168.
  EXPECT_TRUE(Same(gFaderIconRect, Rect{128, 10, 168, 25}));
  EXPECT_EQ(gFaderStart, 10);
  gFaderIcon = saved;
}

}  // namespace
