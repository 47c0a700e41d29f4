// The frame timer on the virtual clock: its period by the refresh-rate
// setting, and the main loop arming it before its first wait, so that the
// service pass runs 30 times a second from the start.
#include "app/frame_window.h"
#include "app/service_pass.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "model/menu_switches.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/app/frame_fixture.h"

namespace {

// Counts runs of the frame tick through CountTick, which FrameTimer hooks into the frame's tick,
// and compares them with the virtual time that has passed. One test arms and kills the timer
// itself and dispatches its messages; the other leaves that to RunMainLoop, which CountTick stops
// through gQuitRequested.
int32_t gTicks = 0;
// Since gTicks counts up from 0, -1 is never reached and no quit is requested.
int32_t gQuitAfter = -1;

void CountTick() {
  ++gTicks;
  if (gTicks == gQuitAfter) gQuitRequested = 1;
}

class FrameTimer : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    AddFrameTickTask(CountTick);
    gTicks = 0;
    gQuitAfter = -1;
    gQuitRequested = 0;
  }
  void TearDown() override {
    gQuitRequested = 0;
    FrameFixture::TearDown();
  }
};

TEST_F(FrameTimer, RunsAtTheRateOfTheSetting) {
  const struct Case {
    uint8_t rate;
    uint32_t periodMs;
    int32_t ticksPerSecond;
  } cases[] = {{0, 33, 30}, {30, 33, 30}, {50, 20, 50}, {1, 1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.rate));
    EXPECT_EQ(FrameTimerPeriod(c.rate), c.periodMs);
    ASSERT_EQ(SetFrameTimer(0, kFrameTimerId, c.rate), 0);
    gTicks = 0;
    const uint32_t start = TimeMilliseconds();
    // The message that ends the loop is not dispatched. At 33 ms the 30th tick falls at 990 ms and
    // counts, the next at 1023 ms does not; at 20 ms the 50th falls exactly on 1000 and still
    // counts.
    MSG message;
    while (GetMessage(&message, 0, 0, 0) && TimeMilliseconds() - start <= 1000) DispatchMessage(&message);
    EXPECT_EQ(gTicks, c.ticksPerSecond);
    EXPECT_EQ(SetFrameTimer(1, kFrameTimerId, c.rate), 0);
  }
  EXPECT_NE(SetFrameTimer(1, kFrameTimerId, 0), 0) << "no timer left to kill";
}

TEST_F(FrameTimer, TheMainLoopArmsItBeforeAnyMessageArrives) {
  gRefreshRateSetting = 0;
  gQuitAfter = 30;
  const uint32_t start = TimeMilliseconds();
  RunMainLoop();
  EXPECT_EQ(gTicks, 30);
  EXPECT_EQ(TimeMilliseconds() - start, 30u * 33u) << "thirty passes a second";
}

}  // namespace
