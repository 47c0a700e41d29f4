// The control column a colour scheme leaves: its defaults without a
// column picture, its size and item rectangles from one, and the fader icon
// placed from its size.
#include "windows/transport_backdrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/draw/offscreen.h"
#include "platform/resources.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/window_size_limits.h"

namespace {

constexpr int16_t kColumnPictureId = 30302;

bool Same(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class TransportBackdrop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("transport-backdrop") + "/pictures");
    ASSERT_NE(file_, -1);
    AddResource(FourCC("PICT"), kColumnPictureId, ClassicPictureBytes(200, 44));
  }
  static void TearDownTestSuite() { TbResourceFileClose(file_); }
  void TearDown() override {
    std::memset(gStyle, 0, sizeof gStyle);
    if (gTransportColumn != nullptr) TbOffscreenDispose(gTransportColumn);
    gTransportColumn = nullptr;
    TbPortCurrentSet(nullptr);
  }
  inline static int16_t file_ = -1;
};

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
  const auto at = [](uint16_t offset) {
    return Rect{GetStyleWord(offset), GetStyleWord(offset + 2), GetStyleWord(offset + 4), GetStyleWord(offset + 6)};
  };
  EXPECT_TRUE(Same(at(64), Rect{0, 0, 14, 44}));
  EXPECT_TRUE(Same(at(72), Rect{16, 0, 30, 44}));
  EXPECT_TRUE(Same(at(96), Rect{80, 0, 94, 44}));
  EXPECT_TRUE(Same(at(104), Rect{109, 11, 123, 33}));  // after the gap, narrower
  EXPECT_TRUE(Same(at(120), Rect{64 + 48, 0, 78 + 48, 44}));
}

TEST_F(TransportBackdrop, AFaderIconWithoutASizeLeavesTheFaderWhereItWas) {
  gFaderIconRect = Rect{1, 2, 3, 4};
  gFaderSpan = 94;
  TbColorIcon* const saved = gFaderIcon;
  TbColorIcon empty{0, 0, {}, {}};
  gFaderIcon = &empty;
  PlaceFaderIcon();
  EXPECT_TRUE(Same(gFaderIconRect, Rect{1, 2, 3, 4}));
  EXPECT_EQ(gFaderSpan, 94);
  // A sized icon is centred across the column, under its upper cells.
  TbColorIcon icon{15, 40, std::vector<uint32_t>(600), std::vector<uint8_t>(600, 1)};
  gFaderIcon = &icon;
  gColumnItemWidth = 35;
  gColumnHeight = 259;
  PlaceFaderIcon();
  EXPECT_TRUE(Same(gFaderIconRect, Rect{128, 10, 168, 25}));
  EXPECT_EQ(gFaderStart, 10);
  gFaderIcon = saved;
}

}  // namespace
