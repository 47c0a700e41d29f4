// The end of play: MIDI and audio stop, the song's blocks are unlocked, the
// play section returns to the song's first section and, with redraw, the
// song position moves to where the engine stopped.
#include "core/memory_helpers.h"
#include "docs/song_handle_locks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/track_wakes.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/playback_external.h"
#include "midi/playback/section_activation.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "midi/playback/velocity.h"
#include "midi/ports/midi_devices.h"
#include "midi/recording/recording.h"
#include "model/audio_hooks.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/plugins_hooks.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/time.h"

namespace {
constexpr uint8_t kDriverTypeKeepsClockA = 23;
constexpr uint8_t kDriverTypeKeepsClockB = 24;

// A subsection block that played: its run-time values are cleared.
void ResetPlayedSubsection(void*) {
  if ((gCurrentSection->sectionFlags & kSectionIsSubsection) == 0) return;
  SubsectionBaseTick(gCurrentSection) = 0;
  SubsectionCountdown(gCurrentSection) = 0;
  gCurrentSection->sectionFlags &= uint8_t(~(kChainSectionLinked | kChainSectionFlushNotes));
  gCurrentSection->playbackState = 0;
}

void ResetTrackSubsections(void*) { ForEachSubsectionRef(ResetPlayedSubsection, nullptr); }

// Every section the chain links, the play section first, loses its links
// and its playing marks while all of them still exist: a subsection freed
// later must not be reachable from a section that stays.
void UnlinkChainFrom(Section* first) {
  int32_t guard = kMaxScheduledChainSections;
  for (Section* s = first; s != nullptr && guard-- > 0;) {
    Section* next = ChainNext(s);
    SetChainNext(s, nullptr);
    StoreRunTimePointer(s->subsectionPlayNext, nullptr);
    s->sectionFlags &= uint8_t(~(kChainSectionLinked | kChainSectionFlushNotes));
    s->playbackState = 0;
    s = next;
  }
}

// Runs `work` with the play section current; the play section's own
// current track and the section that was current come back afterwards.
void WithPlaySectionCurrent(void (*work)()) {
  if (gPlaySectionHandle == 0) return;
  PushCurrentSection();
  SetCurrentSection(gPlaySectionHandle);
  RefreshCurrentTrack();
  if (gCurrentSection != nullptr) {
    const int32_t trackIndex = GetCurrentTrackIndex();
    gWalkAbort = 0;
    work();
    SetCurrentTrackIndex(trackIndex);
  }
  PopCurrentSection();
  RefreshCurrentTrack();
}

void ResetTrackAfterPlay(void*) {
  Track* t = gCurrentTrack;
  RestoreSilencedTrackEvents(t);
  if ((t->audioFlags & kTrackAudioMuteAtEnd) != 0 && (t->playFlags & kTrackAudible) != 0) {
    t->playFlags = uint8_t((t->playFlags & ~kTrackAudible) | kTrackMute);
    gWindows.InvalidateTracksWindow();
  }
}

}  // namespace

void FinishPlayback(bool redraw) {
  if (gPlaying == 0) return;
  gGenerators.GeneratorPlayEnds();
  gTimedStamp.store(TbTicks());
  gSyncFlags.fetch_and(uint8_t(~kPlayOptionEndClears));
  gPlayOptions2 &= uint8_t(~kPlayOptionEndClears);

  StopAudioEngineAndReport(true);
  gPluginHost.RebuildSynthPortsIfNeeded(1);
  if (gMovieClock.SyncMovieOpen()) {
    gMovieClock.StopSyncMovie();
    gMovieClock.SetMovieCueSegment(false);
  }

  ResetTransportState();
  gPlayViews.DrainAllMidiInputs();
  ReportNotesNotPlayed();
  ReportOutputOverruns();
  PrepareTrackWakes(nullptr);

  RestoreInputList();
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  gEngineFlags2.fetch_and(uint8_t(~kEngineFlag2Relocate));
  gClockRunning.store(0);
  gClockPrimed.store(0);

  ReleasePlayChain();
  WithPlaySectionCurrent([] {
    UnlockSongHandles(false);
    ForEachTrack(ResetTrackAfterPlay, nullptr);
  });
  gRandomVelocityFlags.fetch_and(~kRandomVelocityUsed);

  if (gInputStreamsActive != 0) gGenerators.StopInputStreams();
  if (redraw) LocateToEnginePosition();

  gPlaying = 0;
  gPlayViews.RefreshEditingViews(0);

  if (gAudioEngine.AudioEngineMode() < 0 && !TransportRequestHas(kTransportFromParent) && gCurrentSection != nullptr) {
    gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 0);
  }

  if (gLoopSnapshot != 0) DisposeHandleAndClear(&gLoopSnapshot);
  SetPlaySection(0);
  UpdateSmpteOffsetFromSection();

  if ((gClickSettings.flags & kClickWhileRecording) != 0) gClickSettings.flags &= uint8_t(~kClickOn);

  const uint8_t driver = gAudioEngine.AudioDriverTypeInUse();
  if (gExternalSync.load() == 0 && gInputStreamsActive == 0 && gKeyboardFocus.load() == 0 &&
      driver != kDriverTypeKeepsClockA && driver != kDriverTypeKeepsClockB &&
      gClockSource == kClockSourceMultimediaTimer) {
    StopMidiTimer();
  }
  gWindows.InvalidateTracksWindow();
  gWindows.InvalidateMixerWindow();
}

void ReleasePlayChain() {
  if (gPlaySectionHandle == 0) return;
  UnlinkChainFrom(static_cast<Section*>(TbHandleDeref(gPlaySectionHandle)));
  WithPlaySectionCurrent([] {
    ResetPlayedSubsection(nullptr);
    ForEachTrack(ResetTrackSubsections, nullptr);
    SetPlayPosition(kNoEndTick);
  });
}

void LocateToEnginePosition() {
  if (gClockInBeat.load() < 0) gClockInBeat.store(0);
  int32_t tick = gSongPosition.tick;
  if (gMachineControl.load() != 0 || (gClockSource != 2 && gExternalSync.load() == 0)) {
    tick = BarBeatClockToTicks(gBar.load(), gBeatInBar.load(), gClockInBeat.load());
  }
  SetLocatorTick(&gSongPosition, tick >= 1 ? tick : 1);
  SetRunningTimeFromTick(gSongPosition.tick);
  if (gMovieClock.SyncMovieOpen()) gMovieClock.MovieGoToTick(gSongPosition.tick);
}

void StopTransportIfRunning(bool) {
  // No audio recording to disk runs in this build; an engine that runs (other
  // than priming) stops with the transport.
  const int32_t mode = gAudioEngine.AudioEngineMode();
  if (mode != kEngineStateNotRunning && mode != kAudioPrimeMode) {
    RunPlayProcedures();
    StopAudioEngineAndReport(false);
  }
}

bool IsSectionInPlayChain() {
  if (gPlaying == 0 || gCurrentSection == nullptr) return false;
  int32_t guard = 0;
  for (Section* s = gPlayChainStart.load(); s != nullptr && guard < 4096; ++guard) {
    if (s == gCurrentSection) return true;
    Section* sub = static_cast<Section*>(LoadRunTimePointer(s->subsectionPlayNext));
    s = sub != nullptr ? sub : ChainNext(s);
  }
  return false;
}
