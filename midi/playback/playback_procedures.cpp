// The play procedures of a play and of a cue: polled once per service pass,
// each sees the end of its phase and pops itself.
#include <cstdio>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/chase.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/transport.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/tempo_table.h"
#include "model/windows_hooks.h"
#include "platform/time.h"

namespace {

// Steps a play or a cue through its phases on a stack of procedures, where a finished phase pops
// itself and uncovers the one beneath. PlayRunningProcedure gives way to PlayEndedCleanupProcedure
// once the clock stops; CueRunningProcedure goes on to SongChainProcedure when the cue request is
// gone. The chain pushes the first two again for the next section and stays beneath them. A pop
// takes whatever is on top, so the order of pushes and pops matters.
constexpr int32_t kChainModeNone = 0;
constexpr int32_t kChainModeStop = 2;
constexpr int32_t kChainModeMayGoBack = 3;
constexpr uint32_t kTicksPerSecond = 60;

// Ticks counted from 1 in quarters, for the windows.
double TickToQuarters(int32_t tick) {
  return gClocksPerQuarter > 0 ? double(tick - 1) / gClocksPerQuarter : 0.0;
}

// The signed difference survives a wrap of the tick counter: deadline 5 at time 0xFFFFFFFB gives
// 10, still ahead.
bool DeadlineAhead(uint32_t deadline) { return int32_t(deadline - TbTicks()) > 0; }

// A stall of the clock thread that the clock made up by skipping ahead
// (midi/clock/midi_clock.h) is said on standard error once per skip.
void ReportClockSkips() {
  static uint32_t reported = 0;
  const uint32_t skips = gClockSkipCount.load();
  if (skips == reported) return;
  reported = skips;
  std::fprintf(stderr, "kestel: the MIDI clock was held up for %u ms; the song skipped ahead to keep time\n",
               unsigned(gClockSkippedMillis.load()));
}

void EndSongChain() {
  if (gWindows.GetSectionsWindowOption() == 2) gWindows.RedrawSectionsWindow();
  PopPlayProcedure();
}

}  // namespace

void PlayRunningProcedure() {
  ReportClockSkips();
  gPlayViews.RunIdleTasks(0);
  KeepTimedEventsHeadroom();
  if ((gTransportSettings & kTransportSettingRecordingAtOnce) != 0 ||
      gClockSource != kClockSourceMultimediaTimer || !IsMidiClockPlaying()) {
    PopPlayProcedure();
    RunPlayProcedure(true);
  }
}

void PlayEndedCleanupProcedure() {
  // Copied before FinishPlayback, because gSongPosition is read again below as the place where
  // play stopped.
  const PositionRecord kept = gSongPosition;
  // When recording at once takes over a running play, ApplyPlay sets this bit before it runs the
  // procedures, and playback is not finished here.
  if ((gTransportSettings & kTransportSettingRecordingAtOnce) == 0) FinishPlayback(true);
  if (gCueEnd.tick == gRememberedCueEnd.tick) {
    // The range runs from where play started to the first bar line at or
    // after where it stopped.
    int32_t bar = 0;
    int32_t beat = 0;
    int32_t clock = 0;
    TicksToBarBeatClock(gSongPosition.tick, &bar, &beat, &clock);
    PositionRecord end = {gSongPosition.tick, 0, 0.0f};
    // A stop exactly on a bar line keeps its tick; a stop inside bar 5 moves the end to the start
    // of bar 6.
    if (beat != 0 || clock != 0) {
      const int32_t next = BarToTicks(bar + 1);
      if (next > 0) end.tick = next;
    }
    SetCurrentRange(&kept, &end);
  }
  PopPlayProcedure();
  RunPlayProcedure(false);
}

void SongChainProcedure() {
  if (gPlayViews.EditorTracksMouse() || gGeneratorBusy != 0) return;
  int32_t mode = kChainModeNone;
  int32_t pause = 0;
  gWindows.GetNextChainSection(&mode, &pause);
  if ((gEngineEvents.load() & kEngineEndReached) == 0 || mode == kChainModeNone) {
    EndSongChain();
    return;
  }
  if (gChainRestartDeadline == 0) {
    const int32_t previous = gChainSectionIndex;
    gWindows.StepChainSection(1);
    gPlayViews.LocateViewsToTime(1, 1);
    // A step from index 5 to 2, or back to 5 itself, ends the chain unless the mode is
    // kChainModeMayGoBack.
    if (mode == kChainModeStop || (gCurrentSectionIndex <= previous && mode != kChainModeMayGoBack)) {
      EndSongChain();
      return;
    }
    gChainSectionIndex = gCurrentSectionIndex;
    gChainRestartDeadline = TbTicks() + uint32_t(pause) * kTicksPerSecond;
    // 0 means that no restart is pending, so a deadline that wraps to 0 becomes 1.
    if (gChainRestartDeadline == 0) gChainRestartDeadline = 1;
    // The state takes the bit too, or ProcessTransportRequests would see a new request and start
    // play a second time.
    if ((gTransportRequest.fetch_or(kTransportPlay) & kTransportPlay) == 0) gTransportState |= kTransportPlay;
    RunTransportRoutine(PlayFromPosition);
    if (pause != 0) return;
  }
  if (TransportRequestHas(kTransportStop)) {
    gChainRestartDeadline = 0;
    EndSongChain();
    return;
  }
  if (DeadlineAhead(gChainRestartDeadline)) {
    gPlayViews.RunIdleTasks(0);
    return;
  }
  gChainRestartDeadline = 0;
  StartSync(gSongPosition.tick);
  // Cleanup is pushed first so that it lies under the running procedure and takes over when that
  // one pops.
  if (PushPlayProcedure(PlayEndedCleanupProcedure) == 0) PushPlayProcedure(PlayRunningProcedure);
}

void StartCueRoutine() {
  gRememberedCueStart = gCueStart;
  gRememberedCueEnd = gCueEnd;
  gCueStartQuarters = TickToQuarters(gCueStart.tick);
  gCueEndQuarters = TickToQuarters(gCueEnd.tick);
  PushPlayProcedure(CueRunningProcedure);
  gSongPosition = gCueStart;
  EnterPlayingState();
  const bool external = gExternalSync.load() != 0;
  const uint16_t chase = gChaseOptions;
  // Chase is off only for the preparation under external sync; the saved options return right
  // after it.
  if (external) gChaseOptions = uint16_t(chase & ~kChaseOn);
  PreparePlaybackAt(gCueEnd.tick);
  if (external) gChaseOptions = chase;
  StartPlayNow();
}

void CueRunningProcedure() {
  gPlayViews.RefreshEditingViews(0);
  if (TransportRequestHas(kTransportCue)) {
    FinishPlayback(true);
    PopPlayProcedure();
  } else {
    // The cleanup pops this procedure, so the chain may be pushed only afterwards, or it would be
    // popped instead.
    PlayEndedCleanupProcedure();
    PushPlayProcedure(SongChainProcedure);
  }
}
