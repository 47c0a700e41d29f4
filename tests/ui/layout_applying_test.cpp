// The flag that tells a layout is being applied: set for the whole of
// ApplyWindowLayout, so what runs inside sees it, and clear afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"

namespace {

bool gSeenWhileApplying = false;
void NoteRowHeight(int16_t) { gSeenWhileApplying = gLayoutApplying; }

TEST(LayoutApplying, IsSetWhileTheLayoutIsAppliedAndClearAfter) {
  gWindowLayout = TbHandleNewZeroed(int32_t(sizeof(WindowLayoutRecord)));
  ASSERT_NE(gWindowLayout, 0u);
  auto* layout = static_cast<WindowLayoutRecord*>(TbHandleDeref(gWindowLayout));
  layout->rowHeight = 20;
  std::memset(layout->depths, kLayoutDepthDone, sizeof layout->depths);
  const WindowLayoutHooks saved = gWindowLayoutHooks;
  gWindowLayoutHooks.SetTrackRowHeight = NoteRowHeight;

  const Rect frame{0, 0, 0, 0};
  ApplyWindowLayout(false, &frame, 0);
  EXPECT_TRUE(gSeenWhileApplying);
  EXPECT_FALSE(gLayoutApplying);

  gWindowLayoutHooks = saved;
  TbHandleDispose(gWindowLayout);
  gWindowLayout = 0;
}

}  // namespace
