/*
 * Decides whether the audio pre-roll may end or must wait, and sets or clears the two start gates
 * as a pair.
 */
#include "midi/clock/clock_start.h"

#include "midi/clock/audio_clock.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"

std::atomic<bool> gSyncHold{false};
AudioClockSource gAudioClock{};

namespace {
// The comparison is strict: audio goes on at -2 and waits from -3 down.
constexpr int16_t kClockWaitTicks = -2;
}  // namespace

bool AudioMayLeavePreroll() {
  return !(gSyncHold.load() && gClockPrimed.load() == 0 && gClockRunning.load() == 0);
}

bool AudioMustWaitForClock() {
  return gSyncMode.load() == kSyncMtc && gSyncHold.load() && gExternalSync.load() != 0 &&
         gTicksBehind.load() < kClockWaitTicks;
}

void UpdateClockStartGates() {
  gClockRunning.store(1);
  gClockPrimed.store(1);
}

void CloseClockStartGates() {
  gClockRunning.store(0);
  gClockPrimed.store(0);
}
