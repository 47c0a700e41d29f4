// Starting playback: the start position and the end, every section and track
// of the play chain positioned there, the click and count-in installed, and
// the clock started last, so that the clock thread only ever sees a chain
// that is ready. Every modulo and division by a length or a resolution is
// guarded: a section of length 0 or a resolution below 4 must not crash the
// start.
#include "midi/playback/playback.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "core/memory_helpers.h"
#include "docs/song_handle_locks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/note_capacity.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/track_wakes.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/chase.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback_external.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "midi/sync/sync_input.h"
#include "midi/sync/sync_out.h"
#include "model/audio_hooks.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/plugins_hooks.h"
#include "model/resolution.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/time.h"

uint8_t gPlayOptions2 = 0;
PositionRecord gRememberedCueEnd = {1, 0, 0.0f};
PositionRecord gRememberedCueStart = {1, 0, 0.0f};
uint32_t gChainRestartDeadline = 0;
int32_t gChainSectionIndex = 0;
int32_t gLoopSnapshotSize = 0;
double gCueStartQuarters = 0.0;
double gCueEndQuarters = 0.0;
uint8_t gRecordStartLocate = 0;
int32_t gRecordStartLocateTick = 1;
int32_t gLoopRecordBarStart = -1;

namespace {

constexpr uint8_t kPlayingByte = 1;
constexpr double kNeverEndsAsSubsection = 2147483647.0;
constexpr uint8_t kSubsectionRefsLimit = 64;

int32_t SnapshotBytesFor(const Section* section) {
  return kSectionSnapshotBytes + kTrackSnapshotBytes * int32_t(section->trackCount);
}

void MarkSectionPlaying(Section* section) {
  section->sectionFlags |= kChainSectionSounds | kChainSectionLinked;
  section->playbackState = kPlayingByte;
}

void ReleaseFlaggedAudio(void*) { ReleaseTrackAudioIfFlagged(); }

void TakeLoopPositionAtZero(void*) {
  if (gCurrentTrack->loopRecord != 0) LoopPositionOf(0);
}

void TallyNoteOffs(void* tally) { static_cast<NoteOffTally*>(tally)->AddTrack(gCurrentTrack); }

// A subsection reference of a track of the section that starts to play:
// its tracks are made ready to be linked in at their SubSection event, and
// their notes counted in the tally.
void PrepareReferencedSubsection(void* tally) {
  if ((gCurrentSection->sectionFlags & kSectionIsSubsection) == 0) return;
  ForEachTrack(ReleaseFlaggedAudio, nullptr);
  ForEachTrack([](void*) { PrepareTrackForPlay(); }, nullptr);
  ForEachTrack(TakeLoopPositionAtZero, nullptr);
  ForEachTrack(TallyNoteOffs, tally);
}

void PrepareTrackSubsections(void* tally) {
  MarkSectionPlaying(gCurrentSection);
  TallyNoteOffs(tally);
  ForEachSubsectionRef(PrepareReferencedSubsection, tally);
}

void PositionTrack(void* songPosition) { PrepareTrackPlayPosition(static_cast<int32_t*>(songPosition)); }

// Positions the track, collects the controller, program and bend state in
// force before the position for the chase, and plays on from the first
// event at or after the position: what lies before it is chased, not
// played (a controller would go out twice, a note would sound at the start).
void PositionAndChaseTrack(void* songPosition) {
  PositionTrack(songPosition);
  Track* track = gCurrentTrack;
  if (track->eventList == 0 || track->kind != 0) return;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return;
  // The play start is the tick before the position (inside its loop for a
  // looping track).
  const int32_t tick = std::min(int32_t{track->endTick}, int32_t{track->playStartTick}) + 1;
  TrackEvent* next = ChaseTrack(tick, reinterpret_cast<TrackEvent*>(block.start), kChaseModePlay);
  if (TrackPlayPosition(track) == nullptr) return;
  SetTrackPlayPosition(track, next);
  std::memcpy(track->playPointer2, track->playPointer, sizeof track->playPointer);
}

void LinkTrackSubsections(void*) { LinkRunningSubsections(); }

// The conductor state's tempo to the clock, as following it at the start.
void ApplyStartTempo(int32_t tempo) {
  gTempoWord.store(uint16_t(tempo));
  if (!TransportRequestHas(kTransportFixedTempo)) ApplyTempoToClock(ScaleTempo(tempo, 0));
}

int32_t ClocksPerSixteenth() { return gClocksPerQuarter >= 4 ? gClocksPerQuarter / 4 : 1; }

}  // namespace

void StartPlayback() {
  // The jukebox gives the engine up before the song takes it.
  constexpr uint8_t kJukeboxPlayingPlayer = 0x01;
  gAudioFilesHooks.StopJukeboxPlayers(kJukeboxPlayingPlayer, 0);
  gChainRestartDeadline = 0;
  if (gExternalSync.load() == 0 && (gSyncFlags.load() & kSyncFlagNoChaining) == 0) {
    PushPlayProcedure(SongChainProcedure);
    if (gWindows.GetSectionsWindowOption() == 2) gWindows.RedrawSectionsWindow();
  }
  RunTransportRoutine(PlayFromPosition);
}

void PlayFromPosition() {
  if (gCurrentSection == nullptr) return;
  if ((gPlayOptions2 & kPlayWithoutEnd) == 0 && gBar.load() >= SectionLastBar(gCurrentSection) &&
      gRecording.load() == 0) {
    SetLocatorTick(&gSongPosition, 1);
  }
  ComputePlayEndTick();
  StartPlayAt();
}

void ComputePlayEndTick() {
  if ((gPlayOptions2 & kPlayWithoutEnd) != 0 || LongestTrackLoops()) {
    gPlayEndTick = kNoEndTick;
  } else {
    gPlayEndTick = gCurrentSection->sectionLength > 1 ? gCurrentSection->sectionLength : 1;
  }
}

void StartPlayAt() {
  EnterPlayingState();
  const bool external = gExternalSync.load() != 0;
  const uint16_t chase = gChaseOptions;
  if (external) gChaseOptions = uint16_t(chase & ~kChaseOn);
  PreparePlaybackAt(gPlayEndTick);
  if (external) gChaseOptions = chase;
  if (gChainRestartDeadline == 0) PushPlayProcedure(PlayEndedCleanupProcedure);
  gRememberedCueEnd = gCueEnd;
  StartPlayNow();
}

void EnterPlayingState() {
  PrepareTransportForPlay();
  NoteOutputOverruns();
  gPlaying = 1;
}

void PrepareTransportForPlay() {
  const uint32_t request = gTransportRequest.load();
  if ((request & (kTransportRecordStart | kTransportFromParent)) == 0 && (request & kTransportPlay) != 0 &&
      gSongPosition.tick == 1) {
    gGenerators.GeneratorPlayStarts();
  }
  if (gRecordStartLocate != 0) {
    gRecordStartLocate = 0;
    if ((request & (kTransportRecordStart | kTransportPunch)) == 0) LocateSongPosition(gRecordStartLocateTick);
  }
  if (gAudioEngine.AudioEngineMode() >= 0) StopAudioEngineAndReport(false);
  gAudioFilesHooks.StopJukeboxPlayers(255, 0);
  RestartClockIfIdle();
  for (int32_t i = 0; i < gMainOutputCount + gAuxChannelCount; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr) break;
    output->options &= uint8_t(~kOutputPlayedByAudibleTrack);
    output->playStartByte = 1;
  }
  if (gCurrentSection == nullptr) return;
  // Every note the song can keep sounding at once gets its note-off node
  // now, beside the start-up pool left for thru notes and previews; a song
  // beyond the pool's limit loses notes, which the end of play reports.
  NoteOffTally tally;
  ForEachTrack(PrepareTrackSubsections, &tally);
  TakeNotesNotPlayed();
  ReserveTimedEvents(kTimedEventPoolSize + tally.Total());
  LockSongHandles();
  PrepareTrackWakes(gCurrentSection);
  SetPlaySection(gCurrentSectionHandle);
  gChainSectionIndex = gCurrentSectionIndex;
  gPlayViews.ClearEditorTrackPlayValues();
}

void PreparePlaybackAt(int32_t endTick) {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  SetPlayPosition(endTick);
  int32_t position = gSongPosition.tick > 0 ? gSongPosition.tick : 1;
  const int32_t length = section->sectionLength;
  gConductorLoopLength.store(length);
  gConductorTick.store(length > 0 ? ((position - 1) % length) + 1 : position);
  if (gRecording.load() != 0 || (gEngineFlags.load() & kEngineFlagFollowsTimeCode) != 0 ||
      gExternalSync.load() == 0) {
    const int32_t perSixteenth = ClocksPerSixteenth();
    SetSongPositionForStart((position - 1) / perSixteenth, (position - 1) % perSixteenth);
    gLoopSnapshotSize = SnapshotBytesFor(section);
  }
  SubsectionCountdown(section) = kNoEndTick;
  SetChainNext(section, nullptr);
  StoreRunTimePointer(section->subsectionPlayNext, nullptr);
  SetSubsectionEndMarker(section, kNeverEndsAsSubsection);
  SetSubsectionEndTick(section, kNoEndTick);

  ConductorState state = gConductorState;
  ConductorEvent* conductor = GetConductorStateAt(position, section, &state);

  if (OutputChannel* master = GetOutputRecord(gMainOutputCount + gAuxChannelCount)) {
    gMasterVolumeSetting = uint8_t((gMasterVolumeSetting & ~kMasterVolumeOverridden) |
                                   ((master->options & 0x40) ? kMasterVolumeOverridden : 0));
  }
  if ((gMasterVolumeSetting & (kMasterVolumePlays | kMasterVolumeOverridden)) == kMasterVolumePlays) {
    ApplyMasterVolume(state.masterVolume, true);
  }

  const bool chase = (gChaseOptions & kChaseOn) != 0 && position > 1;
  ForEachTrack(chase ? PositionAndChaseTrack : PositionTrack, &position);
  MarkSectionPlaying(section);
  ForEachTrack(LinkTrackSubsections, nullptr);
  if (chase) ChaseToPosition(0, true);

  SetRunningTimeFromTick(position);
  // The followers of the audio device and of time code measure the song from
  // tick 1, their offset taken off, and steer the engine by the difference
  // from the elapsed time: it starts at the span to the position, so a play
  // that does not start at tick 1, or follows an earlier one, is not taken
  // for one far behind or ahead of its source.
  gElapsedTime.store(uint64_t(uint32_t(TicksToSubframes(position))) << 32);

  gConductorState = state;
  // The engine stands on the tick before the position: the first tick it
  // runs is the position itself.
  int32_t bar = 0;
  int32_t beat = 0;
  int32_t clock = -1;
  if (position > 1) {
    ConductorState meter = state;
    TicksToBarBeatClockInSection(section, &meter, position - 1, &bar, &beat, &clock);
  }
  gBar.store(bar);
  gBeatInBar.store(uint16_t(beat));
  gClockInBeat.store(int16_t(clock));
  gBeatsPerBar.store(int16_t(gConductorState.beatsPerBar));
  gClocksPerBeat.store(int16_t(gConductorState.clocksPerBeat));
  gKeySignature.store(gConductorState.key);
  SetChainConductorPosition(section, conductor);
  ApplyStartTempo(gConductorState.tempo);

  if (gExternalSync.load() != 0 && gRecording.load() == 0) gLoopSnapshotSize = 0;
}

void LinkRunningSubsections() {
  Track* track = gCurrentTrack;
  Section* chainFirst = gCurrentSection;
  if (track->endTick <= 1 || track->subsectionRefCount == 0 || (track->playFlags & kTrackNeverAudible) != 0 ||
      TrackOnlyCounts(track) || track->eventList == 0) {
    return;
  }
  const int32_t refs = track->subsectionRefCount;
  for (int32_t i = 0; i < refs && i < kSubsectionRefsLimit; ++i) {
    Handle h = TrackSubsectionRef(track, i)->section;
    Section* sub = h ? static_cast<Section*>(TbHandleDeref(h)) : nullptr;
    if (sub == nullptr) continue;
    sub->playbackState = 0;
    sub->sectionFlags = uint8_t((sub->sectionFlags & ~(kChainSectionLinked | kChainSectionSounds)) |
                                ((track->playFlags & kTrackAudible) ? kChainSectionSounds : 0));
  }
  int32_t lookup = gSongPosition.tick;
  if (track->playFlags & kTrackLoops) lookup = track->playStartTick + 1;
  EventBlock block = EventBlockOf(track->eventList);
  auto* event = reinterpret_cast<TrackEvent*>(block.start);
  const bool chaseOnPlay = (gChaseOptions & kChaseOn) != 0;
  while (event != nullptr && EventHeadInBlock(event, block.end) && event->time != 0 && event->time <= lookup) {
    const int32_t step = CheckedEventLength(event, block.end);
    if (step <= 0) break;
    if ((event->status & 0xF0) == kEventKindSubsection) {
      const auto* record = reinterpret_cast<const SubsectionEvent*>(event);
      const int32_t end = event->time + SubsectionEventLength(event);
      const int32_t index = record->referenceWord / 4;
      Handle h = index < refs ? TrackSubsectionRef(track, index)->section : 0;
      Section* sub = h ? static_cast<Section*>(TbHandleDeref(h)) : nullptr;
      if (sub != nullptr && (lookup < end || chaseOnPlay)) {
        const bool running = lookup < end;
        if (running && (sub->sectionFlags & kChainSectionLinked) == 0) {
          sub->sectionFlags |= kChainSectionLinked;
          sub->playbackState = kPlayingByte;
          SetSubsectionEndTick(sub, track->endTick - 1);
          SetChainNext(sub, ChainNext(chainFirst));
          SetChainNext(chainFirst, sub);
          gLoopSnapshotSize += SnapshotBytesFor(sub);
        }
        SubsectionCountdown(sub) = end - lookup;
        int32_t start = lookup + SubsectionBarOffset(record, sub) - event->time + 1;
        SubsectionBaseTick(sub) = SubsectionBaseTickFor(int64_t(gSongPosition.tick) - 1, int64_t(start) - 1);
        SetSubsectionEndMarker(sub, double(SubsectionCountdown(sub)) + start);
        PushCurrentSection();
        SetCurrentSection(h);
        ForEachTrack(PositionTrack, &start);
        PopCurrentSection();
        RefreshCurrentTrack();
        track = gCurrentTrack;
      }
    }
    event = reinterpret_cast<TrackEvent*>(reinterpret_cast<uint8_t*>(event) + step);
  }
}

void StartPlayNow() {
  gWindows.TracksWindowPlayStarts();
  InstallClickHooks();
  gPlayViews.ChooseFollowView();
  gPlayViews.EditorTracksPlayStarts();
  SetCountIn(gCountOffBarsBeforePlay);
  AllocateLoopSnapshot();
  if (gChainRestartDeadline == 0) {
    PushPlayProcedure(PlayRunningProcedure);
    StartSync(gSongPosition.tick);
    RunPlayProcedure(false);
  }
}

void InstallClickHooks() {
  gCountInTickHook.store(PlayMidiClick);
  if (TransportRequestHas(kTransportRecordStart | kTransportPunch) &&
      (gClickSettings.flags & kClickWhileRecording) != 0) {
    gClickSettings.flags |= kClickOn;
  }
  const bool clickOn = (gClickSettings.flags & kClickOn) != 0;
  MidiSendRoutine send = nullptr;
  EngineTickHook hook = nullptr;
  if (gClickSettings.deviceType != kDeviceTypeSoftSynth) {
    send = SendRoutineOfDeviceType(gClickSettings.deviceType);
    if (clickOn) hook = PlayMidiClick;
  }
  // The timer thread ends a sounding click itself; the hooks change only
  // once it has.
  while ((gClickState.load() & 0x01) != 0 && IsMidiClockPlaying()) std::this_thread::yield();
  gClickState.store(0);
  gClickPort.store(gClickSettings.port);
  gClickSend.store(send != nullptr ? send : SendNothing);
  gPlayTickHook.store(hook);
}

bool IsCountOffMode(int32_t mode) {
  const int32_t current = gExternalSync.load() != 0 ? 0 : (gCountOffMode & 0x07);
  return mode == current;
}

void SetCountIn(int32_t bars) {
  gCountInLength.store(0);
  gCountInStartMs = 0;
  gCountInBars.store(0);
  gCountInWait.store(0);
  if (!IsCountOffMode(1)) return;
  gCountInBars.store(int16_t(bars));
  if (bars == 0) return;
  const int64_t subframes =
      (int64_t(bars) * gConductorState.clocksPerBar * int64_t(gSubframesPerTick.load()) + 0x8000) >> 16;
  gCountInLength.store(subframes > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(subframes));
  TickToMilliseconds(gSongPosition.tick, &gCountInStartMs);
}

void AllocateLoopSnapshot() {
  if (gLoopSnapshot != 0) DisposeHandleAndClear(&gLoopSnapshot);
  // A cycling cue plays the movie's part between the cue's ends.
  if (gMovieClock.SyncMovieOpen()) gMovieClock.SetMovieCueSegment(gLoopSnapshotSize > 0);
  if (gLoopSnapshotSize <= 0) return;
  Handle block = NewHandleChecked(gLoopSnapshotSize);
  if (block == 0) return;  // no snapshot: no cycling this playback
  TbHandleLock(block);
  gLoopSnapshot = block;
}

void StartSync(int32_t startTick) {
  if (TransportRequestHas(kTransportStop)) return;
  if (gExternalSync.load() != 0) {
    constexpr uint32_t kModesMakingClock = 0xF4;  // 2, 4, 5, 6, 7
    const bool makesClock = ((kModesMakingClock >> gSyncMode.load()) & 1) != 0;
    if (makesClock) {
      gSyncFlags.fetch_or(kSyncFlagClockFromSong);
    } else {
      gSyncFlags.fetch_and(uint8_t(~kSyncFlagClockFromSong));
    }
  } else {
    SetSyncMode(gSyncMode.load());
  }
  // The sync settings may have changed since the mode was last set.
  ChooseSyncInputHandler();
  if (gExternalSync.load() != 0) {
    PrepareExternalStart(-1);
    if (gExternalSync.load() != 0 && gRecording.load() == 0) {
      StartTransportClock(startTick, false);
      const uint32_t documentWait = uint32_t(gDocHeader.transportWait) * 60;
      uint32_t wait = documentWait > 15 ? documentWait : 15;
      if (TransportRequestHas(kTransportRecordStart | kTransportPunch) || gMachineControl.load() != 0) {
        wait += 7200;
      }
      gExternalStartTimeout = TbTicks() + wait;
      PushPlayProcedure(WaitForExternalStartProcedure);
      return;
    }
  }
  gExternalStartTimeout = 0;
  StartTransportClock(startTick, true);
  if ((gSyncFlags.load() & kSyncFlagClockFromSong) != 0) SendStartOrContinue();
}

void StartTransportClock(int32_t startTick, bool startAudio) {
  TakeLoopSnapshot(static_cast<Section*>(gPlayChainStart.load()), startTick);
  bool audioClock = false;
  bool skipAudio = false;
  if (gAudioEngine.AudioDriverTypeInUse() == 13 && (gProgramOptions & kProgramOptionKeepAudioInputs) == 0) {
    if (TransportRequestHas(kTransportPunch)) {
      skipAudio = true;
    } else {
      gPlayViews.SetAudioInputsActive(0);
    }
  }
  if (!skipAudio) {
    if (startAudio) {
      StartAudioForPlay();
      audioClock = gAudioEngine.ActiveDriverHasClock();
    } else {
      audioClock = IsAudioClockAvailable();
    }
  }
  if (!audioClock && gSyncMode.load() == 6) SetSyncMode(0);
  if (audioClock && gSyncMode.load() == 0) SetSyncMode(6);
  if ((gProgramOptions & kProgramOptionClockWithPlay) != 0) StartMidiClock(startTick, audioClock, startAudio);
  if (gLoopRecordBarStart < 0) {
    int32_t bars = 0;
    int32_t rest = 0;
    TicksToBarsAndRemainder(startTick, &bars, &rest);
    gLoopRecordBarStart = startTick - rest;
  }
}

OSErr StartAudioForPlay() {
  PositionRecord end = gCueEnd;
  if (end.tick < 1) end.tick = 1;
  const OSErr status = gAudioEngine.StartAudioEngine(&gSongPosition, &end, 0, nullptr, kAudioPlayMode);
  if (status != 0) {
    StopWithMessage(status);
    SetTransportRequestBits(kTransportStop);
  }
  return status;
}

bool IsAudioClockAvailable() {
  return TransportRequestHas(kTransportPunch) || gAudioEngine.AnyTrackNeedsAudioEngine() ||
         gClickSettings.deviceType == kDeviceTypeSoftSynth;
}

void ApplyTempoToClock(int32_t tempo) {
  if (tempo > kMaxTempo) tempo = kMaxTempo;
  SetTickLengthForTempo(tempo);
  gPluginHost.SetAudioTickDuration(tempo);
}
