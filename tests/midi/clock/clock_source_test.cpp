// Making the multimedia timer the clock source: nothing when it already is;
// otherwise the clock stops, the source changes, the timer comes back in
// idle mode only while an external clock is followed, and the time base is
// rebuilt from the document's resolution. The timer runs in manual mode.
#include <gtest/gtest.h>

#include "midi/clock/midi_clock.h"
#include "model/resolution.h"
#include "platform/mm_timer.h"

namespace {

class ClockSource : public ::testing::Test {
 protected:
  void SetUp() override {
    MmTimerSetManual(true);
    savedSource_ = gClockSource;
    savedResolution_ = gDocClocksPerQuarter;
    gDocClocksPerQuarter = 480;
    gClocksPerWhole = 1;  // stale: only a rebuilt time base changes it
    gExternalSync.store(0);
  }
  void TearDown() override {
    StopMidiTimer();
    MmTimerSetManual(false);
    gExternalSync.store(0);
    gClockSource = savedSource_;
    gDocClocksPerQuarter = savedResolution_;
    InitTimeBase();
  }

  uint8_t savedSource_ = 0;
  int32_t savedResolution_ = 0;
};

TEST_F(ClockSource, TheMultimediaTimerAlreadyTheSourceChangesNothing) {
  gClockSource = kClockSourceMultimediaTimer;
  StartMidiTimer(1, kTimerModeIdle);
  ASSERT_EQ(gMidiTimer.mode.load(), kClockModeIdle);
  UseMultimediaTimerClock();
  EXPECT_EQ(gClockSource, kClockSourceMultimediaTimer);
  EXPECT_EQ(gMidiTimer.mode.load(), kClockModeIdle) << "the running timer is left alone";
  EXPECT_EQ(gClocksPerWhole, 1) << "the time base is not rebuilt";
}

TEST_F(ClockSource, AnotherSourceGivesWayToTheTimerAndRebuildsTheTimeBase) {
  struct Case {
    const char* what;
    uint8_t externalSync;
    uint32_t modeAfter;
  };
  const Case cases[] = {
      {"the internal clock: the timer waits for the next play", 0, kClockModeOff},
      {"following an external clock: the timer idles at once", 1, kClockModeIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gClockSource = 1;
    gClocksPerWhole = 1;
    gExternalSync.store(c.externalSync);
    StartMidiTimer(1, kTimerModeIdle);
    UseMultimediaTimerClock();
    EXPECT_EQ(gClockSource, kClockSourceMultimediaTimer);
    EXPECT_EQ(gMidiTimer.mode.load(), c.modeAfter);
    EXPECT_EQ(gClocksPerWhole, 4 * 480);
    StopMidiTimer();
  }
}

}  // namespace
