// The watch over incoming time code, pass by pass at given platform ticks:
// while the song follows time code (outside sync in time-code mode, the
// clock running, something received) a value that stops changing for the
// drop-out time (15 ticks at least) asks the transport to stop and forgets
// the position; a time code at another frame rate than the one set is told
// once per chase, at the 256th pass, when the warning is asked for.
#include "midi/sync/time_code_watch.h"

#include <gtest/gtest.h>

#include "midi/clock/midi_clock.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "midi/sync/time_code_input.h"
#include "model/time_code.h"

namespace {

constexpr uint16_t kFormat30 = 3;
constexpr uint8_t kHoursAt25 = 0x20, kHoursAt30 = 0x60;  // rate codes 1 and 3 in bits 5-6
constexpr int32_t kQuarterFrame = 20;                     // subframes

class TimeCodeWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    keptFormat_ = gSmpteFormat;
    keptSyncMode_ = gSyncMode.load();
    gSmpteFormat = kFormat30;
    gTimeCodeWatchOptions = kTimeCodeWatchOn | kTimeCodeWarnOfRate;
    gSyncDropOutTicks = 0;
    gTransportRequest.store(0);
    Chase(true, kHoursAt30);
    WatchIncomingTimeCode(0, nullptr);  // a pass outside the test's counting starts the chase's watch
  }
  void TearDown() override {
    Chase(false, 0);
    WatchIncomingTimeCode(0, nullptr);
    gTransportRequest.store(0);
    gSmpteFormat = keptFormat_;
    gSyncMode.store(keptSyncMode_);
    gTimeCodeWatchOptions = kTimeCodeWatchOn | kTimeCodeWarnOfRate;
    gSyncDropOutTicks = 0;
  }
  static void Chase(bool on, uint8_t hours) {
    gExternalSync.store(on ? 1 : 0);
    gSyncMode.store(on ? kSyncMtc : kSyncInternal);
    gClockRunning.store(on ? 1 : 0);
    gMtcPosition.store(on ? 1000 : 0);
    gMtcFlags.store(on ? kMtcFullTime : 0);
    gMtcReceivedTime = SmpteTime{hours, 0, 0, 0};
  }
  static bool StopAsked() { return (gTransportRequest.load() & kTransportStop) != 0; }

  uint16_t keptFormat_ = 0;
  uint8_t keptSyncMode_ = 0;
};

TEST_F(TimeCodeWatch, TheSongStopsWhenTheTimeCodeStopsForTheDropOutTime) {
  struct Case {
    const char* what;
    int32_t dropOut;
    uint32_t stopsAt;  // ticks after the last change
  };
  const Case cases[] = {{"no setting: 15 ticks", 0, 15}, {"below the least", 9, 15}, {"30 ticks", 30, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSyncDropOutTicks = c.dropOut;
    Chase(false, 0);
    WatchIncomingTimeCode(0, nullptr);  // the chase before ends
    Chase(true, kHoursAt30);
    gTransportRequest.store(0);
    uint32_t now = 1000;
    EXPECT_EQ(WatchIncomingTimeCode(now, nullptr), TimeCodeWatchEvent::kNone);
    // Quarter frames keep arriving for a while.
    for (int i = 0; i < 40; ++i) {
      gMtcPosition.fetch_add(kQuarterFrame);
      EXPECT_EQ(WatchIncomingTimeCode(++now, nullptr), TimeCodeWatchEvent::kNone);
    }
    const uint32_t lastChange = now;
    while (now + 1 < lastChange + c.stopsAt) EXPECT_EQ(WatchIncomingTimeCode(++now, nullptr), TimeCodeWatchEvent::kNone);
    EXPECT_FALSE(StopAsked());
    EXPECT_EQ(WatchIncomingTimeCode(++now, nullptr), TimeCodeWatchEvent::kLost);
    EXPECT_TRUE(StopAsked());
    EXPECT_EQ(gMtcPosition.load(), 0);
    EXPECT_FALSE(ChasingTimeCode());
  }
}

TEST_F(TimeCodeWatch, NothingIsWatchedOutsideAChaseOrWithTheWatchOff) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    Chase(true, kHoursAt30);
    if (variant == 0) gExternalSync.store(0);
    if (variant == 1) gSyncMode.store(kSyncClock);
    if (variant == 2) gTimeCodeWatchOptions = kTimeCodeWarnOfRate;
    for (uint32_t now = 0; now < 600; ++now) EXPECT_EQ(WatchIncomingTimeCode(now, nullptr), TimeCodeWatchEvent::kNone);
    EXPECT_FALSE(StopAsked());
    gTimeCodeWatchOptions = kTimeCodeWatchOn | kTimeCodeWarnOfRate;
  }
}

TEST_F(TimeCodeWatch, ATimeCodeAtAnotherRateIsToldOncePerChase) {
  struct Case {
    const char* what;
    uint8_t hours, options;
    bool told;
  };
  const Case cases[] = {{"25 against 30", kHoursAt25, kTimeCodeWatchOn | kTimeCodeWarnOfRate, true},
                        {"30 as set", kHoursAt30, kTimeCodeWatchOn | kTimeCodeWarnOfRate, false},
                        {"25, no warning asked", kHoursAt25, kTimeCodeWatchOn, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chase(false, 0);
    WatchIncomingTimeCode(0, nullptr);
    gTimeCodeWatchOptions = c.options;
    Chase(true, c.hours);
    int told = 0, toldAt = -1;
    int16_t rate = -1;
    for (int pass = 1; pass <= 600; ++pass) {
      gMtcPosition.fetch_add(kQuarterFrame);
      if (WatchIncomingTimeCode(uint32_t(pass), &rate) == TimeCodeWatchEvent::kRateMismatch) {
        ++told;
        if (toldAt < 0) toldAt = pass;
      }
    }
    EXPECT_EQ(told, c.told ? 1 : 0);
    if (!c.told) continue;
    EXPECT_EQ(toldAt, 256);
    EXPECT_EQ(rate, 1);
  }
}

}  // namespace
