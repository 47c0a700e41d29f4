// The beat indicator of recording: the Record button's flash flips twice a
// beat (at the beat and at its half) while recording is asked for, stays
// off and still with the steady option, and under an external clock flips
// once the platform ticks of half a beat (36000 / tempo in tenths of BPM)
// have passed. The virtual clock stands for the platform ticks.
#include "editors/beat_indicator.h"

#include <gtest/gtest.h>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/windows_hooks.h"
#include "platform/time.h"

namespace {

int gRedraws = 0;

class BeatIndicator : public testing::Test {
 protected:
  void SetUp() override {
    gRedraws = 0;
    saved_ = gWindows.InvalidateTransportRecordButton;
    gWindows.InvalidateTransportRecordButton = [] { ++gRedraws; };
    gBeatIndicatorOption = 0;
    gBeatIndicatorLit = false;
    gBeatIndicatorDrawnSteady = false;
    gBeatIndicatorPhase = 0;
    gClocksPerBeat.store(kClocksPerBeat);
    At(0, 0);
  }
  void TearDown() override {
    gWindows.InvalidateTransportRecordButton = saved_;
    gTransportRequest.store(0);
    gExternalSync.store(0);
    gBeatIndicatorOption = 0;
    TimeUseVirtualClock(false);
  }
  static void At(int16_t beat, int16_t clock) {
    gBeatInBar.store(uint16_t(beat));
    gClockInBeat.store(clock);
  }
  static constexpr int16_t kClocksPerBeat = 96;
  void (*saved_)() = nullptr;
};

TEST_F(BeatIndicator, TheFlashFlipsTwiceABeatWhileRecording) {
  struct Step {
    int16_t beat, clock;
  };
  // Through two beats in steps smaller than a half beat.
  const Step steps[] = {{0, 0},  {0, 20}, {0, 47}, {0, 48}, {0, 95}, {1, 0},
                        {1, 30}, {1, 60}, {1, 90}, {2, 0},  {2, 10}};
  for (const uint32_t request : {kTransportRecordStart, kTransportPunch}) {
    SCOPED_TRACE(testing::Message() << "request " << request);
    SetUp();
    gTransportRequest.store(request);
    int32_t lastPhase = 0;
    int flips = 0;
    for (const Step& s : steps) {
      At(s.beat, s.clock);
      const bool litBefore = gBeatIndicatorLit;
      UpdateBeatIndicator();
      const int32_t phase = 2 * s.beat + (s.clock >= kClocksPerBeat / 2 ? 1 : 0);
      const bool flipped = phase != lastPhase;
      lastPhase = phase;
      flips += flipped ? 1 : 0;
      EXPECT_EQ(gBeatIndicatorLit != litBefore, flipped) << s.beat << ":" << s.clock;
    }
    // Half beats 1, 2, 3 and 4 were reached.
    EXPECT_EQ(flips, 4);
    EXPECT_EQ(gRedraws, flips);
  }
}

TEST_F(BeatIndicator, NothingWithoutRecordingAndStillWhenSteady) {
  At(3, 60);
  UpdateBeatIndicator();
  EXPECT_FALSE(gBeatIndicatorLit);
  EXPECT_EQ(gRedraws, 0) << "nothing while recording is not asked for";

  gTransportRequest.store(kTransportRecordStart);
  UpdateBeatIndicator();
  ASSERT_TRUE(gBeatIndicatorLit);
  gBeatIndicatorOption = kBeatIndicatorSteady;
  const int before = gRedraws;
  for (int16_t beat = 4; beat < 8; ++beat) {
    At(beat, 0);
    UpdateBeatIndicator();
  }
  EXPECT_FALSE(gBeatIndicatorLit) << "the steady option switches the flash off";
  EXPECT_EQ(gRedraws, before + 1) << "and draws the button once";
  // With the blink bit as well it blinks again.
  gBeatIndicatorOption = kBeatIndicatorSteady | kBeatIndicatorBlink;
  At(9, 0);
  UpdateBeatIndicator();
  EXPECT_TRUE(gBeatIndicatorLit);
  // A pressed button starts the flash from off.
  ResetBeatIndicator();
  EXPECT_FALSE(gBeatIndicatorLit);
}

TEST_F(BeatIndicator, UnderAnExternalClockTheTicksOfHalfABeatFlipIt) {
  TimeUseVirtualClock(true);
  constexpr uint64_t kTickUs = 1000000 / 60;
  gExternalSync.store(1);
  gTransportRequest.store(kTransportRecordStart);
  struct Case {
    uint16_t tempo;  // tenths of BPM
  };
  for (const Case c : {Case{1200}, Case{900}, Case{0}}) {
    SCOPED_TRACE(testing::Message() << "tempo " << c.tempo);
    gTempoWord.store(c.tempo);
    const int32_t half = 36000 / (c.tempo == 0 ? 1 : c.tempo);
    // A first pass takes the tick as the phase.
    TimeAdvanceVirtual(uint64_t(half + 2) * kTickUs);
    UpdateBeatIndicator();
    const bool lit = gBeatIndicatorLit;
    const int32_t start = gBeatIndicatorPhase;
    EXPECT_EQ(start, int32_t(TbTicks()));
    // Half a beat of ticks changes nothing; one more flips the flash.
    for (int32_t t = 0; t < half && t < 40; ++t) {
      TimeAdvanceVirtual(kTickUs);
      if (int32_t(TbTicks()) - start > half) break;
      UpdateBeatIndicator();
      EXPECT_EQ(gBeatIndicatorLit, lit) << "tick " << t;
    }
    while (int32_t(TbTicks()) - start <= half) TimeAdvanceVirtual(kTickUs);
    UpdateBeatIndicator();
    EXPECT_NE(gBeatIndicatorLit, lit);
    EXPECT_EQ(gBeatIndicatorPhase, int32_t(TbTicks()));
  }
}

}  // namespace
