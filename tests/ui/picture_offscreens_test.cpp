// Picture bounds of classic pictures, add-on markers, null and damaged
// pictures, and pictures rendered into an offscreen kept while their bounds
// stay.
#include "ui/picture_offscreens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/draw/offscreen.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"

namespace {

// The two pictures differ only in height, 20 against 40 at a width of 30, so changing the id is
// enough to change the bounds.
constexpr int16_t kPictureId = 30300, kTallPictureId = 30301;

// Copies the bytes into a new handle of exactly that size; the caller must dispose of it.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
  const Handle h = TbHandleNew(int32_t(bytes.size()));
  std::memcpy(TbHandleDeref(h), bytes.data(), bytes.size());
  return h;
}

bool Same(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class PictureOffscreens : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one open resource file. A failed ASSERT returns
  // from here before either picture is added.
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("picture-offscreens") + "/pictures");
    ASSERT_NE(file_, -1);
    AddResource(FourCC("PICT"), kPictureId, ClassicPictureBytes(20, 30));
    AddResource(FourCC("PICT"), kTallPictureId, ClassicPictureBytes(40, 30));
  }
  static void TearDownTestSuite() { TbResourceFileClose(file_); }
  void TearDown() override { TbPortCurrentSet(nullptr); }
  static int16_t file_;
};
int16_t PictureOffscreens::file_ = -1;

TEST_F(PictureOffscreens, PictureBoundsByKind) {
  const Handle classic = HandleOf(ClassicPictureBytes(20, 30));
  // The four-letter tag is followed by sixteen zero bytes, so no loaded image is recorded.
  const Handle marker = HandleOf({'x', 'T', 'S', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Handle shortPicture = HandleOf({0, 0, 0, 0});
  EXPECT_TRUE(IsBigEndianPicture(classic));
  EXPECT_FALSE(IsBigEndianPicture(marker));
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
  EXPECT_EQ(GetPictureBoundsAuto(shortPicture, &r), kErrResourceBadFormat);
  // Even when the call fails, the bottom no longer holds its 9.
  EXPECT_EQ(r.bottom, 0);
  for (Handle h : {classic, marker, shortPicture}) TbHandleDispose(h);
}

TEST_F(PictureOffscreens, AnOffscreenIsKeptWhileThePicturesBoundsStay) {
  // The slot and its bounds carry over from call to call: a null slot asks for a first offscreen,
  // and later calls compare against what the earlier one left.
  TbPort* slot = nullptr;
  Rect bounds{0, 0, 0, 0};
  ASSERT_EQ(RenderPictureOffscreen(&slot, &bounds, kPictureId), noErr);
  TbPort* const first = slot;
  EXPECT_TRUE(Same(bounds, Rect{0, 0, 20, 30}));
  EXPECT_EQ(TbPortCurrentGet(), slot);
  ASSERT_EQ(RenderPictureOffscreen(&slot, &bounds, kPictureId), noErr);
  EXPECT_EQ(slot, first);
  // Here the height goes from 20 to 40, so the port must take the new size. Whether the pointer
  // changes is left open.
  ASSERT_EQ(RenderPictureOffscreen(&slot, &bounds, kTallPictureId), noErr);
  EXPECT_TRUE(Same(slot->portRect, Rect{0, 0, 40, 30}));
  EXPECT_EQ(RenderPictureOffscreen(&slot, &bounds, 30399), kErrResNotFound);
  // Rendering made the slot the current port, so it is detached before being disposed of.
  TbPortCurrentSet(nullptr);
  TbOffscreenDispose(slot);
}

}  // namespace
