// The note painter's pass cache: the ghost colour's wrapping components,
// brushes let go when the pass ends or a slot is replaced, and channel
// brushes changed only for another channel outside ghost mode.
#include "editors/note_paint_cache.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"

namespace {

class NotePaintCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    auto* entry28 = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable)) + 2 + 4 * 28;
    entry28[0] = 210;
    entry28[1] = 100;
    entry28[2] = 30;
    gScreenDepth = 32;
    objectsBefore_ = GdiObjectCount();
  }
  void TearDown() override {
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
  }
  uint32_t objectsBefore_ = 0;
};

TEST_F(NotePaintCacheTest, GhostColourWrapsEachComponentInEightBits) {
  EXPECT_EQ(GhostColour(), RGB(10, 156, 86));
  NotePaintCache cache;
  EnterGhostPaint(&cache);
  EXPECT_TRUE(cache.ghost);
  EXPECT_EQ(cache.slots[kNotePaintColourSlot], RGB(10, 156, 86));
  EXPECT_NE(cache.slots[0], 0u);
  // In ghost mode the channel brushes stay.
  const uint32_t ghostBrush = cache.slots[0];
  EXPECT_FALSE(SelectChannelBrushes(&cache, 3, RGB(1, 2, 3), false));
  EXPECT_EQ(cache.slots[0], ghostBrush);
  ReleaseNotePaintCache(&cache);
  EXPECT_EQ(cache.slots[0], 0u);
}

TEST_F(NotePaintCacheTest, BrushesAreLetGoWhenReplacedOrReleased) {
  NotePaintCache cache;
  EXPECT_TRUE(SelectChannelBrushes(&cache, 2, RGB(200, 0, 0), false));
  EXPECT_EQ(cache.colourIndex, 2);
  EXPECT_EQ(cache.slots[kNotePaintColourSlot], RGB(200, 0, 0));
  EXPECT_EQ(GdiObjectCount(), objectsBefore_ + 2);
  EXPECT_FALSE(SelectChannelBrushes(&cache, 2, RGB(200, 0, 0), false));  // the same channel
  EXPECT_FALSE(SelectChannelBrushes(&cache, 5, RGB(0, 200, 0), true));   // pitch-bend painting
  EXPECT_TRUE(SelectChannelBrushes(&cache, 5, RGB(0, 200, 0), false));
  EXPECT_EQ(GdiObjectCount(), objectsBefore_ + 2);  // the old pair deleted
  ReplaceCacheObject(&cache, 7, CreateSolidBrush(RGB(1, 1, 1)));
  EXPECT_EQ(GdiObjectCount(), objectsBefore_ + 3);
  ReleaseNotePaintCache(&cache);
  EXPECT_EQ(GdiObjectCount(), objectsBefore_);
}

}  // namespace
