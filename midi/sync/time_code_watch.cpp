/*
 * Each pass compares gMtcPosition with the value remembered in gWatch and notes the tick of its
 * last change; too long without one asks the transport to stop. gWatch lives across calls and is
 * cleared when ChasingTimeCode turns false or the watch is off, so silence is counted from a
 * chase's first pass. StopForLostTimeCode zeroes the position, which by itself makes
 * ChasingTimeCode false until a new position is stored.
 */
#include "midi/sync/time_code_watch.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "midi/sync/time_code_input.h"
#include "model/time_code.h"

uint8_t gTimeCodeWatchOptions = kTimeCodeWatchOn | kTimeCodeWarnOfRate;
int32_t gSyncDropOutTicks = 0;

namespace {

// The rate code in the hours byte of a time code.
constexpr int kRateShift = 5;
constexpr uint8_t kRateMask = 0x03;

struct WatchState {
  bool watching = false;
  uint8_t passes = 0;  // wraps every 256 passes
  bool warned = false;
  int32_t lastValue = 0;
  uint32_t lastChange = 0;
};
WatchState gWatch;

}  // namespace

bool ChasingTimeCode() {
  return gExternalSync.load() != 0 && gSyncMode.load() == kSyncMtc && gClockRunning.load() != 0 &&
         gMtcPosition.load() != 0;
}

TimeCodeWatchEvent WatchIncomingTimeCode(uint32_t now, int16_t* incomingRate) {
  if (!ChasingTimeCode() || (gTimeCodeWatchOptions & kTimeCodeWatchOn) == 0) {
    gWatch = WatchState{};
    return TimeCodeWatchEvent::kNone;
  }
  if (!gWatch.watching) {
    gWatch.watching = true;
    gWatch.lastValue = gMtcPosition.load();
    gWatch.lastChange = now;
  }
  TimeCodeWatchEvent event = TimeCodeWatchEvent::kNone;
  // The uint8_t counter comes round to 0 on a chase's 256th pass, so kMtcFullTime and the rate are
  // looked at only then.
  if (++gWatch.passes == 0 && !gWatch.warned && (gMtcFlags.load() & kMtcFullTime) != 0) {
    const int16_t rate = int16_t((gMtcReceivedTime.hours >> kRateShift) & kRateMask);
    if (rate != int16_t(gSmpteFormat)) {
      gWatch.warned = true;
      if ((gTimeCodeWatchOptions & kTimeCodeWarnOfRate) != 0) {
        if (incomingRate != nullptr) *incomingRate = rate;
        event = TimeCodeWatchEvent::kRateMismatch;
      }
    }
  }
  const int32_t value = gMtcPosition.load();
  if (value != gWatch.lastValue) {
    gWatch.lastValue = value;
    gWatch.lastChange = now;
  }
  // Unsigned subtraction holds when the tick counter wraps: a change at 0xFFFFFFFA seen at tick 4
  // gives 10.
  const uint32_t silence = now - gWatch.lastChange;
  if (silence >= uint32_t(std::max(kLeastSyncDropOutTicks, gSyncDropOutTicks))) {
    StopForLostTimeCode();
    gWatch = WatchState{};
    return TimeCodeWatchEvent::kLost;
  }
  return event;
}

void StopForLostTimeCode() {
  SetTransportRequestBits(kTransportStop);
  gMtcFlags.fetch_or(kMtcLockLost);
  gMtcPosition.store(0);
}
