// Play that waits for an external clock: the clock runs in synced mode but
// does not tick until the external start arrives, or the timeout stops the
// transport.
#include "midi/playback/playback_external.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/playback/chase.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/song_position.h"
#include "midi/sync/sync_out.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "platform/time.h"

// Brings a play that an external source leads to its start position and primes the clock there.
// While no position waits to be applied, the wait procedure keeps following the received song
// position pointer and checks the timeout. Once the relocate flag is set, it works out the start
// from the active sync source, prepares the play chain, chases to the position, primes the clock
// and removes itself from the procedures. The received position and time code are atomics handed
// over by the sync input.
uint32_t gExternalStartTimeout = 0;
int32_t gLastExternalSppTick = 0;
int32_t gExternalStartPosition = 0;
std::atomic<int32_t> gReceivedSongPosition{0};
std::atomic<int32_t> gReceivedTimecode{-1};
MidiInputQueue* gSavedInputListHead = nullptr;

namespace {

constexpr int32_t kSyncModeAdat = 7;
constexpr int32_t kLeadWithAudioClock = 1200;  // subframes
constexpr int32_t kLeadOneFrame = 80;

bool FollowsTimeCode() { return (gEngineFlags.load() & kEngineFlagFollowsTimeCode) != 0; }

}  // namespace

// Ticks count from 1, so position 0 gives tick 1. With 480 clocks per quarter, 4 sixteenths and a
// countdown of 4, 8 clocks have passed, 2 of them into the current sixteenth: 4 * 120 + 2 * 20 + 1
// = 521.
int32_t SppToTicks(int32_t sixteenths) {
  const int32_t perSixteenth = gClocksPerQuarter >= 4 ? gClocksPerQuarter / 4 : 1;
  // A stop between two sixteenths leaves the start countdown short of 12:
  // play resumes that many MIDI clocks (six to the sixteenth) into it.
  const int32_t clocksIn = std::clamp(12 - gMidiClockStartCountdown.load(), 0, 11);
  const int32_t intoSixteenth = clocksIn < 6 ? clocksIn : clocksIn - 6;
  // The product is formed in 64 bits, so a large position is capped at kLastTick instead of
  // overflowing.
  const int64_t tick =
      int64_t(sixteenths < 0 ? 0 : sixteenths) * perSixteenth + intoSixteenth * (perSixteenth / 6) + 1;
  return int32_t(std::min<int64_t>(tick, kLastTick));
}

// What position means depends on the source: a negative value in ADAT mode, or a nonzero one under
// time code without machine control, resets the start position and skips preparing the chain.
void PrepareExternalStart(int32_t position) {
  bool ended = false;
  if (!FollowsTimeCode() || gMachineControl.load() != 0) {
    gSyncFlags.fetch_or(kSyncFlagClockFromSong);
    if (gSyncMode.load() == kSyncModeAdat) {
      if (position < 0) {
        gExternalStartPosition = 0;
        ended = true;
      }
    } else if (gRecording.load() == 0 && gMachineControl.load() == 0) {
      gSyncFlags.fetch_and(uint8_t(~kSyncFlagClockFromSong));
      RestoreInputList();
      gExternalStartPosition = gReceivedSongPosition.load();
      if (gClockSource != kClockSourceExternal) SetLocatorTick(&gSongPosition, SppToTicks(gExternalStartPosition));
    }
  } else {
    gSyncFlags.fetch_or(kSyncFlagClockFromSong);
    if (position != 0) {
      gExternalStartPosition = 0;
      ended = true;
    } else {
      int32_t subframes = gReceivedTimecode.load();
      if (subframes < 0) subframes = 0;
      // Positive time code is moved ahead by the lead, so 800 becomes 2000 with an audio clock and
      // 880 without; zero stays at the song start.
      if (subframes > 0) subframes += IsAudioClockAvailable() ? kLeadWithAudioClock : kLeadOneFrame;
      SetLocatorTick(&gSongPosition, SubframesToTicks(subframes));
    }
  }
  if (!ended) PreparePlaybackAt(gMidiTimer.endTick.load());
  // Follows PreparePlaybackAt so that a snapshot size chosen there cannot survive an externally
  // synced play.
  if (gExternalSync.load() != 0 && gRecording.load() == 0) gLoopSnapshotSize = 0;
}

void WaitForExternalStartProcedure() {
  if ((gEngineFlags2.load() & kEngineFlag2Relocate) == 0) {
    FollowExternalSpp();
    gPlayViews.RunIdleTasks(0);
    if (gClockSource == kClockSourceMultimediaTimer && IsMidiClockPlaying()) {
      // The signed difference keeps the deadline valid when the tick counter wraps: deadline
      // 0xFFFFFFF0 and now 0x10 give 32, which is due.
      if (gExternalStartTimeout != 0 && int32_t(TbTicks() - gExternalStartTimeout) >= 0) {
        SetTransportRequestBits(kTransportStop);
      }
    } else {
      PopPlayProcedure();
    }
    return;
  }
  const uint8_t wait = gCountInWait.load();
  // Held at 1 while the position changes; the earlier value returns as the last step.
  gCountInWait.store(1);
  PrepareExternalStart(gExternalStartPosition);
  gConductorTick.fetch_sub(1);
  gTickCount.store(gSongPosition.tick - 1);
  // A punch-in point already behind the start moves up to it: start 1921 and punch-in 961 give
  // 1921.
  if (gSongPosition.tick > gPunchInLocator.tick && (gTransportSettings & kTransportSettingPunchFollowsStart) != 0) {
    gPunchInLocator.tick = gSongPosition.tick;
    gPunchInLocator.rate = 0.0f;
  }
  ChaseToPosition(1, true);
  if (gExternalStartTimeout != 0) StartAudioForExternalStart();
  gEngineFlags2.fetch_and(uint8_t(~kEngineFlag2Relocate));
  if ((gSyncFlags.load() & kSyncFlagClockFromSong) != 0) SendStartOrContinue();
  // Set after the chase; from here on FollowExternalSpp leaves the song position alone.
  gClockPrimed.store(1);
  PopPlayProcedure();
  gCountInWait.store(wait);
}

OSErr StartAudioForExternalStart() {
  const OSErr status = StartAudioForPlay();
  if (status != 0) return status;
  if (gSyncMode.load() == 1) return gAudioEngine.StartActiveDrivers();
  return 0;
}

void FollowExternalSpp() {
  if (FollowsTimeCode() || gClockPrimed.load() != 0 || gMachineControl.load() != 0) return;
  RestoreInputList();
  const int32_t tick = SppToTicks(gReceivedSongPosition.load());
  // SppToTicks never returns less than 1, so the initial 0 lets the first position through; after
  // that, repeated polls with an unchanged position leave the counters untouched.
  if (tick != gLastExternalSppTick) {
    gLastExternalSppTick = tick;
    SetLocatorTick(&gSongPosition, tick);
    SetPositionCounters(tick);
  }
}

void LocateToSamplePosition(int64_t samples) {
  const float rate = gAudioEngine.AudioDeviceSampleRate();
  if (rate <= 0.0f) return;
  // Milliseconds in 32.32 fixed point: 66150 samples at 44100 Hz are 1500 ms, the high word 1500
  // and the low word 0.
  const int64_t ms32 = int64_t((long double)(samples) * 1000.0L / rate * 4294967296.0L);
  const int32_t tick = SubframesToTicks(SubframesFromMilliseconds(int32_t(ms32 >> 32), uint32_t(ms32), 0));
  if (tick >= 1) {
    int64_t tickMs = 0;
    TickToMilliseconds(tick, &tickMs);
    const int64_t tickSamples = int64_t((long double)(tickMs) / 4294967296.0L * rate / 1000.0L + 0.5L);
    // The locator holds the tick plus the samples left over past it, whereas the copy below keeps
    // the full sample position.
    gSongPosition = {tick, samples - tickSamples, rate};
  } else {
    gSongPosition = {1, 0, rate};
  }
  gSongPositionCopy = gSongPosition;
  gSongPositionCopy.sample = samples;
}

void RestoreInputList() {
  // Drained before the swap, while gMidiInputList still points to the list being replaced.
  if (gMidiInputList != nullptr && gMidiInputList->sysexBuffer == nullptr) gPlayViews.DrainAllMidiInputs();
  if (gSavedInputListHead != nullptr) {
    gMidiInputList = gSavedInputListHead;
    gSavedInputListHead = nullptr;
  }
}
