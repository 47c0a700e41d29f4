// The per-tick work of playback. Runs on the timer thread under the engine
// lock; allocates nothing. A track's stored next-event position is trusted
// only while it lies inside its event block: a position outside (the block
// moved or shrank without the track being re-sought) re-seeks the track, and
// a damaged record stops it, so no walk ever leaves a block. A track of the
// playing section with nothing due before a later tick sleeps until then
// (midi/clock/track_wakes.h): it only counts its play tick.
#include "midi/clock/tick_scheduler.h"

#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/time_base.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/track_wakes.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/controller_map.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/note_output.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "midi/sync/sync_out.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_outputs.h"

std::atomic<int32_t> gConductorTick{0};
std::atomic<int32_t> gConductorLoopLength{0x7FFFFFFF};
std::atomic<int16_t> gClockInBeat{0};
std::atomic<int16_t> gClocksPerBeat{384};
std::atomic<uint16_t> gBeatInBar{0};
std::atomic<int16_t> gBeatsPerBar{4};
std::atomic<int32_t> gBar{0};
std::atomic<int16_t> gKeySignature{0};
std::atomic<uint8_t> gEngineEvents{0};
std::atomic<int32_t> gPunchOutTick{0};
std::atomic<int32_t> gPunchOutReachedTick{0};
std::atomic<int32_t> gConductorReseekTick{1};
std::atomic<EngineTickHook> gPlayTickHook{nullptr};
std::atomic<EngineTickHook> gCountInTickHook{nullptr};
std::atomic<EngineTickHook> gCycleHook{nullptr};
std::atomic<int32_t> gCyclePassCount{0};
std::atomic<int32_t> gSubsectionStarts{0};

namespace {

// The send routine of each device type, looked up once per tick: the
// tracks of a large song share a few types, and the lookup may walk the
// audio drivers.
struct RoutineOfType {
  uint32_t tick;
  MidiSendRoutine routine;
};
RoutineOfType gRoutineOfType[256];
uint32_t gRoutineTick = 0;  // 0 never marks an entry as current

void ForgetRoutinesOfTypes() {
  if (++gRoutineTick == 0) gRoutineTick = 1;
}

MidiSendRoutine RoutineOfDeviceType(uint8_t deviceType) {
  RoutineOfType& entry = gRoutineOfType[deviceType];
  if (entry.tick != gRoutineTick) entry = {gRoutineTick, SendRoutineOfDeviceType(deviceType)};
  return entry.routine;
}

// The clock, beat and bar of the new tick.
void AdvanceMusicalPosition() {
  int32_t clock = gClockInBeat.load(std::memory_order_relaxed) + 1;
  if (clock >= gClocksPerBeat.load(std::memory_order_relaxed)) {
    clock = 0;
    int32_t beat = gBeatInBar.load(std::memory_order_relaxed) + 1;
    if (beat >= gBeatsPerBar.load(std::memory_order_relaxed)) {
      gBar.fetch_add(1, std::memory_order_relaxed);
      beat = 0;
    }
    gBeatInBar.store(uint16_t(beat), std::memory_order_relaxed);
  }
  gClockInBeat.store(int16_t(clock), std::memory_order_relaxed);
}

void RunTickHooks() {
  if (EngineTickHook hook = gPlayTickHook.load(std::memory_order_relaxed)) hook();
  if (gInputStreamsActive) gAudioEngine.StepSourceStreams();
  if (gLfoList.load(std::memory_order_relaxed) != nullptr) StepLfos();
}

// The output a track's event goes through at one slot of its list.
OutputChannel* TrackOutputAt(const Track* track, int32_t slot) {
  if (gMainOutputCount <= 0) return nullptr;
  int32_t index = track->outputs[slot] >> 8;
  if (index >= gMainOutputCount) index = gMainOutputCount - 1;
  return GetOutputRecord(index);
}

// A program change through an output: only when the output is enabled, and
// not on a repeat pass when the event is marked first pass only; to
// destination 0. The output then shows the program.
void SendProgramThroughOutput(OutputChannel* output, const TrackEvent* event, Track* track) {
  if ((output->slotMask & 0x01) == 0) return;
  if ((track->stateFlags & kTrackStateRepeatPass) && (event->flags & kEventProgramFirstPassOnly)) return;
  const uint8_t status = uint8_t(kEventKindProgram | (output->slotChannel[0] & 0x0F));
  SendTrackEvent(SendRoutineFromId(output->slotRoutine[0]), output, event, output->slotPort[0], track,
                 output->slotType[0], status, kEventKindProgram);
  ShowOutputProgram(output, reinterpret_cast<const uint8_t*>(event)[6]);
}

// What a track's sends need that no event of one tick changes, found once
// per track and tick instead of once per event: whether its events sound,
// whether the clock holds notes back while it makes up skipped periods, and
// the routine of its own destination (a track without several outputs).
struct TrackSends {
  bool sounds;
  bool skipping;
  MidiSendRoutine routine;
};

TrackSends TrackSendsOf(const Section* section, const Track* track) {
  TrackSends sends{};
  sends.sounds = (section->sectionFlags & kChainSectionSounds) != 0 && (track->playFlags & kTrackAudible) != 0;
  if (!sends.sounds) return sends;
  sends.skipping = gClockSkipping.load(std::memory_order_relaxed);
  if ((track->playFlags & kTrackMultiOutput) == 0) sends.routine = RoutineOfDeviceType(track->deviceType);
  return sends;
}

// A channel event of a track that plays through its outputs: to every slot
// in use of each, a program change only to the first.
[[gnu::noinline]] void SendThroughTrackOutputs(const TrackEvent* event, Track* track, uint8_t kind) {
  const int32_t count = track->outputCount > 8 ? 8 : track->outputCount;
  for (int32_t slot = 0; slot < count; ++slot) {
    OutputChannel* output = TrackOutputAt(track, slot);
    if (output == nullptr) return;
    if (kind == kEventKindProgram) {
      SendProgramThroughOutput(output, event, track);
      continue;
    }
    for (int32_t j = 0; j < kOutputSlots; ++j) {
      if ((output->slotMask & (1u << j)) == 0) continue;
      const uint8_t status = uint8_t(kind | (output->slotChannel[j] & 0x0F));
      SendTrackEvent(SendRoutineFromId(output->slotRoutine[j]), output, event, output->slotPort[j], track,
                     output->slotType[j], status, kind);
    }
  }
}

void SendChannelEvent(const TrackEvent* event, Track* track, const TrackSends& sends) {
  const uint8_t kind = event->status & 0xF0;
  if (kind < kEventKindPolyPressure && sends.skipping) return;
  if (kind == kEventKindNote && (track->stateFlags & kTrackStateDrumFilter) && track->drumSet != 0 &&
      !gEditors.IsDrumPitchAudible(track->drumSet, reinterpret_cast<const NoteEvent*>(event)->pitch)) {
    return;
  }
  if (track->playFlags & kTrackMultiOutput) {
    SendThroughTrackOutputs(event, track, kind);
    return;
  }
  SendTrackEvent(sends.routine, nullptr, event, track->outputPort, track, track->deviceType, event->status, kind);
}

bool EventDue(const TrackEvent* e, const uint8_t* blockEnd, int32_t lookup) {
  return EventHeadInBlock(e, blockEnd) && e->time != 0 && e->time <= lookup;
}

// Every event due at the lookup tick. Returns the position reached
// (null when the track stopped).
// Inline: the quick path of PlayTrackTick runs it for nearly every track
// at nearly every tick of a dense song.
[[gnu::always_inline]] inline TrackEvent* SendDueEvents(Section* section, Section* first, Track* track,
                                                        TrackEvent* e, const uint8_t* blockEnd, int32_t lookup,
                                                        bool kindIsMidi) {
  if (!EventDue(e, blockEnd, lookup)) return EventHeadInBlock(e, blockEnd) ? e : nullptr;
  // No event of the walk changes what TrackSends holds: the track's flags
  // change only under the engine lock, which the clock holds, and the skip
  // only between ticks; the section's sound counts as it stood when the
  // walk began, even when an event starts this section again as a
  // subsection.
  const TrackSends sends = TrackSendsOf(section, track);
  do {
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) return nullptr;  // a damaged record ends the track's play
    const uint8_t kind = e->status & 0xF0;
    // Channel events come first: nearly every event is one.
    if (kind >= kNoteOffStatus && kind <= kEventKindPitchBend) {
      if (kindIsMidi && sends.sounds) SendChannelEvent(e, track, sends);
    } else if (kind == kEventKindSubsection) {
      StartSubsection(e, kStartSubsectionPlay, first, track);
    } else if (!kindIsMidi) {
      // A track of another kind acts only on its SubSection events.
    } else if (kind == kEventKindSysex) {
      if (sends.sounds) SendTrackSysEx(track, e);
    } else if (kind < kNoteOffStatus) {
      return nullptr;
    }
    e = EventAfter(e, length);
  } while (EventDue(e, blockEnd, lookup));
  return EventHeadInBlock(e, blockEnd) ? e : nullptr;
}

// The end of a track's pass: the next loop segment, a restart at tick 1, or
// the end of its play. Returns false when the track is finished.
bool WrapTrack(Track* track, int32_t* playTick, TrackEvent** position, const EventBlock& block,
               bool countingOnly) {
  if (track->playFlags & kTrackLoops) {
    if (track->loopRecord != 0 && !(countingOnly && track->kind == kTrackKindRoutedAudio)) {
      TrackEvent* next = *position;
      const int32_t tick = NextLoopSegment(track->loopRecord, track, *playTick, &next);
      if (tick == 0) {
        // Played through its loops: the track ends like one without loops.
        if (countingOnly && track->kind != 0) return true;
        *position = nullptr;
        return false;
      }
      *playTick = tick;
      *position = next;
    } else {
      *playTick = 1;
      *position = block.start ? reinterpret_cast<TrackEvent*>(block.start) : nullptr;
    }
    SetTrackRepeatPass(track, true);
    return true;
  }
  if (countingOnly && track->kind != 0) return true;
  *position = nullptr;
  return false;
}

void CountTrackTick(Track* track, const EventBlock& block) {
  int32_t playTick = track->playStartTick + 1;
  TrackEvent* position = TrackPlayPosition(track);
  if (playTick >= track->endTick) WrapTrack(track, &playTick, &position, block, true);
  track->playStartTick = playTick;
  SetTrackPlayPosition(track, position);
}

// The track is placed again at its play tick (or, when that is 0, at
// the song tick, folded into a looping track's length) and continues with the
// first event not yet looked up. A running subsection's tracks count their
// ticks from its base tick, not from the song's tick 1. False when the
// track has no event left.
bool ReseekTrack(Section* section, Track* track, const EventBlock& block) {
  if (track->playStartTick == 0) {
    int32_t tick = gTickCount.load(std::memory_order_relaxed) - 1;
    if (section->sectionFlags & kChainSectionLinked) tick = std::max(tick - SubsectionBaseTick(section), 0);
    if ((track->playFlags & kTrackLoops) && track->endTick > 1) {
      tick = tick > 0 ? (tick - 1) % (track->endTick - 1) + 1 : 0;
    }
    track->playStartTick = tick;
  }
  const int64_t from = int64_t(TrackLookupTick(track, track->playStartTick)) + 1;
  TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end,
                                     from > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(from));
  SetTrackPlayPosition(track, e);
  track->trackFlags = uint8_t((track->trackFlags & ~(kPlayCountOnly | kPlayReseek)) | kPlayReseeked);
  if (track->loopRecord != 0) RecomputeLoopPositions(track);
  return e != nullptr && e->time != 0;
}

// The play tick at which a MIDI track without a quantum next has work,
// from the position its due events left it at.
int32_t NextWorkTick(const Track* track, const TrackEvent* position) {
  if (position == nullptr) return 0;
  return position->time != 0 && position->time < track->endTick ? position->time : track->endTick;
}

// One track's tick, every case. Returns the play tick at which the track
// next has work when until then it only waits for its next event or its
// end, else 0.
[[gnu::noinline]] int32_t PlayTrackTickInFull(Section* section, Section* first, Track* track, TrackWake* wake) {
  const bool kindIsMidi = track->kind == 0;
  TrackEvent* position = TrackPlayPosition(track);
  const bool finished = position == nullptr && track->loopRecord == 0 && (track->trackFlags & kPlayReseek) == 0;
  if (kindIsMidi && finished) return 0;  // its list is not even looked up
  // The user-interface thread may be moving a list under edit: the track
  // waits, and the edit's end puts it where it would have been, so what fell
  // due meanwhile goes out at the next tick.
  if (kindIsMidi && (track->trackFlags & kTrackEditing) != 0) return 0;
  const EventBlock block = wake != nullptr && (track->trackFlags & kTrackEditing) == 0
                               ? WakeEventBlock(track, wake)
                               : EventBlockOf(track->eventList);
  if (!kindIsMidi && track->subsectionRefCount == 0) {
    CountTrackTick(track, block);
    return 0;
  }
  if (finished) return 0;
  if (position != nullptr && (block.start == nullptr || reinterpret_cast<uint8_t*>(position) < block.start ||
                              reinterpret_cast<uint8_t*>(position) >= block.end)) {
    track->trackFlags |= kPlayReseek;  // the block moved under the position
  }
  if ((track->trackFlags & kPlayReseek) && block.start != nullptr) {
    if (!ReseekTrack(section, track, block)) return 0;
    position = TrackPlayPosition(track);
  } else if (track->trackFlags & kPlayReseek) {
    SetTrackPlayPosition(track, nullptr);
    return 0;
  }
  if (TrackOnlyCounts(track)) {
    CountTrackTick(track, block);
    return 0;
  }
  if (track->playFlags & kTrackFlushNotes) {
    if ((track->playFlags & kTrackAudible) == 0) FlushTimedEventsOf(TrackNoteOwner(track));
    track->playFlags &= uint8_t(~kTrackFlushNotes);
  }
  int32_t playTick = track->playStartTick + 1;
  int32_t lookup = TrackLookupTick(track, playTick);
  if (lookup >= track->endTick) {
    if (!WrapTrack(track, &playTick, &position, block, false)) {
      track->playStartTick = playTick;
      SetTrackPlayPosition(track, nullptr);
      return 0;
    }
    lookup = TrackLookupTick(track, playTick);
  }
  track->playStartTick = playTick;
  if (position == nullptr || block.start == nullptr) {
    SetTrackPlayPosition(track, position);
    return 0;
  }
  position = SendDueEvents(section, first, track, position, block.end, lookup, kindIsMidi);
  SetTrackPlayPosition(track, position);
  // Without a quantum the lookup tick is the play tick: nothing is due
  // before the next event's time or the end.
  if (!kindIsMidi || TrackPlaybackQuantum(track) != 0) return 0;
  return NextWorkTick(track, position);
}

// One track's tick, as PlayTrackTickInFull. Most ticks of a playing MIDI
// track only send its due events: none of the flags that ask for more is
// set, its position lies in its block and its end is ahead. That case is
// tested here, each test one the full path makes with the same outcome.
// Out of line, so that the walk over the sleeping tracks stays short.
[[gnu::noinline]] int32_t PlayTrackTick(Section* section, Section* first, Track* track, TrackWake* wake) {
  constexpr uint8_t kTrackAsksMore = kTrackEditing | kPlayReseek | kPlayCountOnly | kPlayCountOnlyToo;
  TrackEvent* position = TrackPlayPosition(track);
  if (track->kind != 0 || wake == nullptr || position == nullptr || (track->trackFlags & kTrackAsksMore) != 0 ||
      (track->playFlags & kTrackFlushNotes) != 0 || TrackPlaybackQuantum(track) != 0) {
    return PlayTrackTickInFull(section, first, track, wake);
  }
  const EventBlock block = WakeEventBlock(track, wake);
  const auto* at = reinterpret_cast<const uint8_t*>(position);
  const int32_t playTick = track->playStartTick + 1;
  if (block.start == nullptr || at < block.start || at >= block.end || playTick >= track->endTick) {
    return PlayTrackTickInFull(section, first, track, wake);
  }
  track->playStartTick = playTick;
  position = SendDueEvents(section, first, track, position, block.end, playTick, true);
  SetTrackPlayPosition(track, position);
  return NextWorkTick(track, position);
}

// Whether the track still sleeps at this tick: its wake lies ahead and
// nothing it was taken from has changed.
bool TrackSleeps(const Track* track, const TrackWake& wake) {
  constexpr uint8_t kLookedAtEveryTick = kPlayCountOnly | kPlayReseek | kPlayCountOnlyToo;
  return wake.tick != 0 && int64_t(track->playStartTick) + 1 < wake.tick && track->endTick == wake.endTick &&
         TrackPlayPosition(track) == wake.position && (track->trackFlags & kLookedAtEveryTick) == 0 &&
         (track->playFlags & kTrackFlushNotes) == 0 && track->kind == 0 && TrackPlaybackQuantum(track) == 0;
}

void PlayChainSection(Section* section, Section* first) {
  if (section->sectionFlags & kChainSectionFlushNotes) {
    FlushSectionNoteOffs(section);
    section->sectionFlags &= uint8_t(~(kChainSectionSounds | kChainSectionFlushNotes));
  }
  int32_t wakeCount = 0;
  TrackWake* wakes = TrackWakesOf(section, &wakeCount);
  Track* track = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i) {
    if (track->recordSize < kTrackRecordSize) return;  // a damaged record ends the walk
    TrackWake* wake = i < wakeCount ? &wakes[i] : nullptr;
    if (wake != nullptr && TrackSleeps(track, *wake)) {
      track->playStartTick += 1;
    } else {
      const int32_t at = PlayTrackTick(section, first, track, wake);
      if (wake != nullptr) {
        wake->position = TrackPlayPosition(track);
        wake->tick = at;
        wake->endTick = track->endTick;
      }
    }
    track = NextTrackRecord(track);
  }
}

// How many of the ticks that follow leave the track alone, up to limit:
// a sleeping track until its wake, a finished one for good, one that only
// counts until it wraps; any other one may have work at the next tick.
int32_t TrackTicksWithoutWork(const Track* track, const TrackWake* wake, int32_t limit) {
  const int64_t playTick = track->playStartTick;
  if (wake != nullptr && TrackSleeps(track, *wake)) return int32_t(std::min<int64_t>(wake->tick - playTick - 1, limit));
  const bool kindIsMidi = track->kind == 0;
  constexpr uint8_t kLooksAgain = kTrackEditing | kPlayReseek;
  if ((track->trackFlags & kLooksAgain) != 0 || (track->playFlags & kTrackFlushNotes) != 0) return 0;
  if (kindIsMidi && TrackPlayPosition(track) == nullptr && track->loopRecord == 0) return limit;  // finished
  const bool countsOnly = (!kindIsMidi && track->subsectionRefCount == 0) || TrackOnlyCounts(track);
  if (!countsOnly) return 0;
  // Past its end a track without loops only counts on; a looping one wraps.
  if ((track->playFlags & kTrackLoops) == 0 && !kindIsMidi) return limit;
  return int32_t(std::clamp<int64_t>(int64_t(track->endTick) - playTick - 1, 0, limit));
}

}  // namespace

int32_t TicksWithoutWork(int32_t limit) {
  const TickHandler handler = gMidiTimer.tickHandler.load(std::memory_order_relaxed);
  if (limit <= 0 || (handler != PlayTickHandler && handler != DropFramePlayTickHandler)) return 0;
  // A clock a few ticks ahead of the source it follows sleeps through the
  // empty ticks as one on time does: its waits only make it later to reach
  // them. Not beyond them: the source moves a whole device block at a time,
  // and may be ahead of the clock the moment after.
  const int16_t behind = gTicksBehind.load(std::memory_order_relaxed);
  const bool ahead = behind < 0 && behind > kWaitForSource;
  if ((behind != 0 && !ahead) || gClockSkipping.load(std::memory_order_relaxed) ||
      TransportRequestHas(kTransportStop | kTransportRecordStart) || gRecording.load(std::memory_order_relaxed) != 0) {
    return 0;
  }
  // Hooks and streams that act on every tick: the click, the audio source
  // streams, the pitch-bend LFOs.
  if (gPlayTickHook.load(std::memory_order_relaxed) != nullptr || gInputStreamsActive != 0 ||
      gLfoList.load(std::memory_order_relaxed) != nullptr) {
    return 0;
  }
  const int64_t tick = gTickCount.load(std::memory_order_relaxed);
  int64_t empty = limit;
  empty = std::min<int64_t>(empty, gMidiTimer.endTick.load(std::memory_order_relaxed) - tick - 1);
  const int64_t punchOut = gPunchOutTick.load(std::memory_order_relaxed);
  if (punchOut > tick) empty = std::min(empty, punchOut - tick - 1);
  if (TransportRequestHas(kTransportPunch) && gPunchInLocator.tick > tick) {
    empty = std::min<int64_t>(empty, gPunchInLocator.tick - tick - 1);
  }
  // The MIDI clock out: the tick its countdown reaches 0 sends one. It is
  // counted while the song is its own clock, or makes clock while it
  // follows another source.
  const bool countsMidiClock = gMidiTimer.mode.load(std::memory_order_relaxed) == kClockModeInternalPlay ||
                               (gSyncFlags.load(std::memory_order_relaxed) & kSyncFlagClockFromSong) != 0;
  if (countsMidiClock && gSyncSend.load(std::memory_order_relaxed) != SendNothing) {
    empty = std::min<int64_t>(empty, gMidiClockCountdown.load(std::memory_order_relaxed) - 1);
  }
  if (empty <= 0) return 0;
  empty = TimedTicksWithoutNoteOff(int32_t(empty));
  Section* first = gPlayChainStart.load(std::memory_order_acquire);
  if (first == nullptr || empty <= 0) return int32_t(std::max<int64_t>(empty, 0));
  // Running subsections count down and enter on every tick.
  if (ChainNext(first) != nullptr || (first->sectionFlags & kChainSectionFlushNotes) != 0) return 0;
  empty = ConductorTicksWithoutWork(first, int32_t(empty));
  // An edit since the last tick may have left a track's position at the
  // address its wake was taken at, with another event there.
  RefreshTrackWakes();
  int32_t wakeCount = 0;
  const TrackWake* wakes = TrackWakesOf(first, &wakeCount);
  Track* track = SectionFirstTrack(first);
  for (int32_t i = 0; i < first->trackCount && empty > 0; ++i) {
    if (track->recordSize < kTrackRecordSize) break;  // the scheduler's walk ends there too
    empty = TrackTicksWithoutWork(track, i < wakeCount ? &wakes[i] : nullptr, int32_t(empty));
    track = NextTrackRecord(track);
  }
  return int32_t(std::max<int64_t>(empty, 0));
}

int32_t TrackLookupTick(const Track* track, int32_t playTick) {
  const int32_t q = TrackPlaybackQuantum(track);
  if (q <= 0) return playTick;
  // Cells start at ticks 1, q + 1, 2q + 1...: an event up to the middle of a
  // cell plays at the cell's first tick.
  const int64_t into = int64_t(playTick) - 1;
  const int64_t cell = (into >= 0 ? into / q : -((-into + q - 1) / q)) * q;
  const int64_t lookup = cell + q / 2;
  return lookup > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(lookup);
}

void PlayTickHandler() {
  gTickCount.fetch_add(1, std::memory_order_relaxed);
  gConductorTick.fetch_add(1, std::memory_order_relaxed);
  AdvanceRunningTime(gSubframesPerTick.load(std::memory_order_relaxed), false);
  ScheduleTick();
}

void DropFramePlayTickHandler() {
  gTickCount.fetch_add(1, std::memory_order_relaxed);
  gConductorTick.fetch_add(1, std::memory_order_relaxed);
  AdvanceRunningTime(gSubframesPerTick.load(std::memory_order_relaxed), true);
  ScheduleTick();
}

void ScheduleTick() {
  // A cycle jump runs the tick once more at the loop start, never twice.
  for (int32_t pass = 0; pass < 2; ++pass) {
    ForgetRoutinesOfTypes();
    RecheckControllerMap();
    RefreshTrackWakes();
    AdvanceMusicalPosition();
    IdleTimedEventsStep();
    const int32_t tick = gTickCount.load(std::memory_order_relaxed);
    const int32_t punchOut = gPunchOutTick.load(std::memory_order_relaxed);
    if (punchOut != 0 && tick == punchOut) {
      gEngineEvents.fetch_or(kEnginePunchOutReached);
      gPunchOutReachedTick.store(tick);
      gPunchOutTick.store(0);
    }
    if (tick >= gMidiTimer.endTick.load(std::memory_order_relaxed)) {
      if (pass == 0 && RunEndOfPlay()) continue;
      return;
    }
    // The audio inputs need no mark at the punch-in tick: their record
    // range is armed in samples from the punch locators when the run starts.
    Section* first = gPlayChainStart.load(std::memory_order_acquire);
    if (first != nullptr) FollowConductor(first);
    RunTickHooks();
    if (first == nullptr) return;
    CountDownRunningSubsections(first);
    int32_t guard = kMaxScheduledChainSections;
    for (Section* s = first; s != nullptr && guard-- > 0; s = ChainNext(s)) PlayChainSection(s, first);
    return;
  }
}

// The running time that the play handlers advance tick by tick.

std::atomic<int32_t> gSubframeAccumulator{0};
std::atomic<uint8_t> gRunningFrames{0};
std::atomic<uint8_t> gRunningSeconds{0};
std::atomic<uint8_t> gRunningMinutes{0};
std::atomic<uint8_t> gRunningHours{0};
std::atomic<uint8_t> gFramesPerSecond{30};
std::atomic<uint64_t> gElapsedTime{0};

void AdvanceRunningTime(int32_t subframesPerTick, bool dropFrame) {
  gElapsedTime.fetch_add(uint64_t(int64_t(subframesPerTick)) << 16, std::memory_order_relaxed);
  int32_t accumulator = gSubframeAccumulator.load(std::memory_order_relaxed) + subframesPerTick;
  // A tick never spans more than a few frames; the loop keeps a long one
  // (a slow tempo at a coarse resolution) exact.
  while (accumulator >= kFrameAccumulatorLimit) {
    accumulator -= kFrameAccumulatorLimit;
    int32_t frames = gRunningFrames.load(std::memory_order_relaxed) + 1;
    const int32_t fps = gFramesPerSecond.load(std::memory_order_relaxed);
    if (frames >= (fps > 0 ? fps : 30)) {
      frames = 0;
      int32_t seconds = gRunningSeconds.load(std::memory_order_relaxed) + 1;
      if (seconds >= 60) {
        seconds = 0;
        int32_t minutes = gRunningMinutes.load(std::memory_order_relaxed) + 1;
        if (minutes >= 60) {
          minutes = 0;
          gRunningHours.fetch_add(1, std::memory_order_relaxed);
        }
        gRunningMinutes.store(uint8_t(minutes), std::memory_order_relaxed);
        // Drop-frame time code skips frames 0 and 1 of every minute that is
        // not a multiple of ten.
        if (dropFrame && minutes % 10 != 0) frames = 2;
      }
      gRunningSeconds.store(uint8_t(seconds), std::memory_order_relaxed);
    }
    gRunningFrames.store(uint8_t(frames), std::memory_order_relaxed);
  }
  gSubframeAccumulator.store(accumulator, std::memory_order_relaxed);
}

// The count-in: the timer runs CountInTickHandler until the bars of count-in
// are through (held while recording waits for its first note), then play
// begins with the first tick scheduled at once. No MIDI clock goes out
// meanwhile: each count-in tick gives back the countdown step the timer took.

int32_t gPlayStartTick = 1;

namespace {

constexpr int16_t kCountInHeldBars = 2;
constexpr uint16_t kDropFrameFormat = 2;

uint16_t gSavedBeatInBar = 0;
int16_t gSavedClockInBeat = 0;

void CallCountInHook() {
  if (EngineTickHook hook = gCountInTickHook.load(std::memory_order_relaxed)) hook();
}

void BeginPlay() {
  gArpeggiatorStartFlag.store(1);
  BeginPlayAfterCountIn();
}

}  // namespace

void InstallCountIn() {
  gMidiTimer.tickHandler.store(CountInTickHandler);
  gArpeggiatorStartFlag.store(0);
  gTicksBehind.store(0);
  gSavedBeatInBar = gBeatInBar.load();
  gSavedClockInBeat = gClockInBeat.load();
  gBeatInBar.store(0);
  gClockInBeat.store(-1);
}

void CountInTickHandler() {
  gMidiClockCountdown.fetch_add(1, std::memory_order_relaxed);
  if (gCountInWait.load(std::memory_order_relaxed) != 0) gCountInBars.store(kCountInHeldBars);
  if (gCountInBars.load(std::memory_order_relaxed) <= 0) {
    BeginPlay();
    gAudioEngine.ResyncSourceStreams(gTickCount.load(std::memory_order_relaxed));
    return;
  }
  int32_t clock = gClockInBeat.load(std::memory_order_relaxed) + 1;
  if (clock >= gClocksPerBeat.load(std::memory_order_relaxed)) {
    clock = 0;
    int32_t beat = gBeatInBar.load(std::memory_order_relaxed) + 1;
    if (beat >= gBeatsPerBar.load(std::memory_order_relaxed)) {
      beat = 0;
      if (gCountInBars.fetch_sub(1) - 1 <= 0) {
        BeginPlay();
        return;
      }
    }
    gBeatInBar.store(uint16_t(beat), std::memory_order_relaxed);
  }
  gClockInBeat.store(int16_t(clock), std::memory_order_relaxed);
  CallCountInHook();
  if (gInputStreamsActive) gAudioEngine.StepSourceStreams();
}

void BeginPlayAfterCountIn() {
  gClockInBeat.store(kClockNotOnBeat);
  CallCountInHook();
  SendStartOrContinue();
  gMidiTimer.tickHandler.store(gSmpteFormat == kDropFrameFormat ? DropFramePlayTickHandler : PlayTickHandler);
  gBeatInBar.store(gSavedBeatInBar);
  gClockInBeat.store(gSavedClockInBeat);
  gTickCount.store(gPlayStartTick);
  ScheduleTick();
}
