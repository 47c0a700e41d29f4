// The hover state of the editors on the virtual clock: how long it counts
// as active, and the whole redraw its end asks for.
#include "editors/hover_state.h"

#include <gtest/gtest.h>

#include "core/ui_hooks.h"
#include "platform/time.h"
#include "ui/window_records.h"

namespace {

constexpr uint64_t kTickMicros = 1000000 / 60 + 1;

class HoverState : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    TimeAdvanceVirtual(kTickMicros * 1000);
    TakePendingWindowUpdates();
  }
  void TearDown() override {
    SetHoverState(0, 0);
    TimeUseVirtualClock(false);
  }
  static void AdvanceTicks(uint32_t ticks) { TimeAdvanceVirtual(kTickMicros * ticks); }
};

TEST_F(HoverState, CountsAsActiveForFourSecondsAfterTheLastScrollEvenWhenEndedEarly) {
  EXPECT_FALSE(IsHoverActive());
  SetHoverState(1, 0);
  EXPECT_TRUE(IsHoverStateOn());
  EXPECT_EQ(HoverStateStartTick(), TbTicks());
  AdvanceTicks(100);
  SetHoverState(0, 0);
  EXPECT_FALSE(IsHoverStateOn());
  EXPECT_TRUE(IsHoverActive());
  AdvanceTicks(kHoverStateTicks);
  EXPECT_FALSE(IsHoverActive());

  // A new scroll restarts the count; left on, the state stays active.
  SetHoverState(1, 0);
  AdvanceTicks(kHoverStateTicks + 10);
  EXPECT_TRUE(IsHoverActive());
}

TEST_F(HoverState, EndingWithRedrawAsksForTheGraphicEditorOnlyWhenItWasOn) {
  SetHoverState(0, 1);
  EXPECT_EQ(TakePendingWindowUpdates() & (1u << kKindGraphicEditor), 0u);
  SetHoverState(1, 0);
  SetHoverState(0, 1);
  EXPECT_NE(TakePendingWindowUpdates() & (1u << kKindGraphicEditor), 0u);
}

}  // namespace
