/*
 * Turns the play position into a flash by comparing a phase number with the last one shown and
 * flipping the lit flag whenever the two differ. Every redraw goes through the window hooks, after
 * a change of state. The stored phase has two uses: a half-beat count on the internal clock, and
 * the tick stamp of the last flip under external sync.
 */
#include "editors/beat_indicator.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/windows_hooks.h"
#include "platform/time.h"

uint16_t gBeatIndicatorOption = 0;
bool gBeatIndicatorLit = false;
bool gBeatIndicatorDrawnSteady = false;
int32_t gBeatIndicatorPhase = 0;

namespace {

// Platform ticks in a minute, over ten (the tempo counts tenths of BPM)
// and halved: 36000 / tempo ticks is half a beat.
constexpr int32_t kHalfBeatTickTempo = 36000;

bool RecordingAsked() { return TransportRequestHas(kTransportRecordStart | kTransportPunch); }

}  // namespace

int32_t GetBeatIndicatorPhase() {
  if (gExternalSync.load() != 0) {
    const auto now = int32_t(TbTicks());
    // A tempo of 0 would divide by nothing: it counts as the slowest.
    const int32_t tempo = std::max<int32_t>(gTempoWord.load(), 1);
    // Handing back the stored stamp tells the caller that nothing changed. With a tempo word of
    // 1200 the limit is 30 ticks, so the first new phase comes at 31.
    return now - gBeatIndicatorPhase > kHalfBeatTickTempo / tempo ? now : gBeatIndicatorPhase;
  }
  const int32_t clocksPerBeat = gClocksPerBeat.load();
  const int32_t half = gClockInBeat.load() >= clocksPerBeat / 2 ? 1 : 0;
  // Beat 2 of a bar gives 4 in its first half and 5 in its second.
  return 2 * gBeatInBar.load() + half;
}

void UpdateBeatIndicator() {
  if (!RecordingAsked()) return;
  if ((gBeatIndicatorOption & kBeatIndicatorSteady) != 0 && (gBeatIndicatorOption & kBeatIndicatorBlink) == 0) {
    // The idle pass comes here again and again; this keeps the steady look to a single redraw.
    if (gBeatIndicatorDrawnSteady) return;
    gBeatIndicatorDrawnSteady = true;
    gBeatIndicatorLit = false;
    gWindows.InvalidateTransportRecordButton();
    return;
  }
  // Cleared while blinking, so that a later change to steady draws the button once more.
  gBeatIndicatorDrawnSteady = false;
  const int32_t phase = GetBeatIndicatorPhase();
  if (phase == gBeatIndicatorPhase) return;
  gBeatIndicatorPhase = phase;
  gWindows.InvalidateTransportRecordButton();
  gBeatIndicatorLit = !gBeatIndicatorLit;
}

void ResetBeatIndicator() {
  gBeatIndicatorPhase = 0;
  gBeatIndicatorDrawnSteady = false;
  if (!gBeatIndicatorLit) return;
  gBeatIndicatorLit = false;
  gWindows.InvalidateTransportRecordButton();
}
