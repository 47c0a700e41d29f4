// The loop snapshot and the cycle jump. The snapshot keeps a track's next
// event as a byte offset into its block, so a position restored after the
// block moved still names the same record; an offset that no longer lies in
// the block makes the track re-seek instead. Writing and reading stop at the
// block's size, whatever the chain holds by then. A track whose edit is
// open at the jump is left to the edit.
#include <cstring>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/transport.h"
#include "midi/sync/sync_out.h"
#include "midi/sync/time_code_input.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "platform/memory.h"

Handle gLoopSnapshot = 0;

namespace {

#pragma pack(push, 1)
struct SnapshotHeader {
  int32_t bar;
  int16_t clocksPerBeat;
  uint16_t beat;
  int16_t beatsPerBar;
  int16_t clockInBeat;
  uint16_t syncStepCount;
  uint16_t tempoWord;
  int32_t midiClockCountdown;
  int32_t midiClockStartCountdown;
  int32_t startTick;
  int32_t subframeAccumulator;
  uint8_t hours;
  uint8_t minutes;
  uint8_t seconds;
  uint8_t frames;
  uint64_t elapsed;
  int32_t conductorTick;
  int16_t masterVolume;
  uint8_t firstSection[8];
  uint8_t conductorPosition[8];
  int32_t sectionCount;  // sections written after the header
};
struct SnapshotSection {
  int32_t baseTick;
  uint8_t next[8];
  uint8_t flags;
  uint8_t spare[3];
  int32_t trackCount;  // track entries that follow
};
struct SnapshotTrack {
  int32_t playTick;
  int32_t eventOffset;  // -1: no next event
  int32_t segment;
  int32_t pass;
  int32_t passStart;
  int32_t endTick;
};
#pragma pack(pop)
static_assert(sizeof(SnapshotHeader) == 70);
static_assert(sizeof(SnapshotSection) == 20);
static_assert(sizeof(SnapshotTrack) == 24);

// A cursor over the snapshot block that never moves past its end.
struct SnapshotCursor {
  uint8_t* at;
  uint8_t* end;
  template <typename T>
  T* Take() {
    if (at == nullptr || end - at < int64_t(sizeof(T))) return nullptr;
    T* record = reinterpret_cast<T*>(at);
    at += sizeof(T);
    return record;
  }
};

SnapshotCursor OpenSnapshot() {
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(gLoopSnapshot, &size));
  return {bytes, bytes != nullptr ? bytes + size : nullptr};
}

void WriteTrack(SnapshotTrack* entry, Track* track) {
  entry->playTick = track->playStartTick;
  const EventBlock block = EventBlockOf(track->eventList);
  const auto* position = reinterpret_cast<uint8_t*>(TrackPlayPosition(track));
  entry->eventOffset = position != nullptr && block.start != nullptr && position >= block.start && position < block.end
                           ? int32_t(position - block.start)
                           : -1;
  entry->endTick = track->endTick;
  entry->segment = entry->pass = entry->passStart = 0;
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (view.header != nullptr) {
    entry->segment = view.header->currentEntry;
    if (entry->segment >= 0 && entry->segment < view.count) {
      entry->pass = view.entries[entry->segment].pass;
      entry->passStart = view.entries[entry->segment].passStart;
    }
  }
}

void RestoreTrack(const SnapshotTrack* entry, Track* track) {
  track->playStartTick = entry->playTick;
  if (track->trackFlags & kTrackEditing) {
    // The user-interface thread may be moving the track's list right now:
    // the track stays off it, marked as under edit, and the edit's end,
    // which sees the jump, finds its place again from the song tick.
  } else if (track->trackFlags & (kPlayReseekFromPlayTick | kPlayReseek)) {
    track->trackFlags = uint8_t((track->trackFlags & ~kPlayReseekFromPlayTick) | kPlayReseek);
  } else {
    const EventBlock block = EventBlockOf(track->eventList);
    TrackEvent* position = nullptr;
    if (entry->eventOffset >= 0 && block.start != nullptr) {
      if (entry->eventOffset <= block.end - block.start - kEventEndRecordSize) {
        position = reinterpret_cast<TrackEvent*>(block.start + entry->eventOffset);
      } else {
        track->trackFlags |= kPlayReseek;
      }
    }
    SetTrackPlayPosition(track, position);
    track->trackFlags &= uint8_t(~(kPlayCountOnly | kPlayCountOnlyToo));
  }
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (view.header != nullptr) {
    view.header->currentEntry = entry->segment;
    if (entry->segment >= 0 && entry->segment < view.count) {
      view.entries[entry->segment].pass = entry->pass;
      view.entries[entry->segment].passStart = entry->passStart;
    }
  }
  track->endTick = entry->endTick;
  if (track->kind != kTrackKindRoutedAudio) SetTrackRepeatPass(track, true);
}

}  // namespace

void TakeLoopSnapshot(Section* first, int32_t startTick) {
  gEngineEvents.fetch_and(uint8_t(~0x78));
  gCyclePassCount.store(0);
  SnapshotCursor cursor = OpenSnapshot();
  SnapshotHeader* header = cursor.Take<SnapshotHeader>();
  if (header != nullptr) {
    header->bar = gBar.load();
    header->clocksPerBeat = gClocksPerBeat.load();
    header->beat = gBeatInBar.load();
    header->beatsPerBar = gBeatsPerBar.load();
    header->clockInBeat = gClockInBeat.load();
    header->syncStepCount = gSyncStepCount.load();
    header->tempoWord = gTempoWord.load();
    // The snapshot is taken before play begins, while the clock is held: a
    // jump back starts it again as play began, on the start's grid.
    header->midiClockCountdown = gMidiClockStartCountdown.load();
    header->midiClockStartCountdown = gMidiClockStartCountdown.load();
    header->startTick = startTick;
    header->subframeAccumulator = gSubframeAccumulator.load();
    header->hours = gRunningHours.load();
    header->minutes = gRunningMinutes.load();
    header->seconds = gRunningSeconds.load();
    header->frames = gRunningFrames.load();
    header->elapsed = gElapsedTime.load();
    header->conductorTick = gConductorTick.load();
    header->masterVolume = int16_t(gMasterScale.load() * 127 / 4096);
    StoreRunTimePointer(header->firstSection, first);
    StoreRunTimePointer(header->conductorPosition, first ? ChainConductorPosition(first) : nullptr);
    header->sectionCount = 0;
  }
  int32_t guard = kMaxScheduledChainSections;
  for (Section* s = first; s != nullptr && guard-- > 0; s = ChainNext(s)) {
    SnapshotSection* entry = header != nullptr ? cursor.Take<SnapshotSection>() : nullptr;
    if (entry != nullptr) {
      entry->baseTick = SubsectionBaseTick(s);
      StoreRunTimePointer(entry->next, ChainNext(s));
      entry->flags = s->sectionFlags;
      entry->trackCount = 0;
      header->sectionCount += 1;
    }
    Track* track = SectionFirstTrack(s);
    for (int32_t i = 0; i < s->trackCount && track->recordSize >= kTrackRecordSize; ++i) {
      track->trackFlags &= uint8_t(~(kPlayReseeked | kPlayReseekFromPlayTick));
      SnapshotTrack* t = entry != nullptr ? cursor.Take<SnapshotTrack>() : nullptr;
      if (t != nullptr) {
        WriteTrack(t, track);
        entry->trackCount += 1;
      }
      track = NextTrackRecord(track);
    }
  }
}

void RestoreLoopSnapshot() {
  SnapshotCursor cursor = OpenSnapshot();
  const SnapshotHeader* header = cursor.Take<SnapshotHeader>();
  if (header == nullptr) return;
  // The audio engine is not moved here: its streams and block events wrap
  // at the cue locators themselves, to the sample.
  auto* first = static_cast<Section*>(LoadRunTimePointer(header->firstSection));
  Section* section = first;
  for (int32_t i = 0; i < header->sectionCount && section != nullptr; ++i) {
    const SnapshotSection* entry = cursor.Take<SnapshotSection>();
    if (entry == nullptr) break;
    if (i == 0) {
      auto* position = static_cast<ConductorEvent*>(LoadRunTimePointer(header->conductorPosition));
      SetChainConductorPosition(section,
                                position != nullptr ? position : FindConductorEventAtOrAfter(section, header->startTick));
    }
    SubsectionBaseTick(section) = entry->baseTick;
    section->sectionFlags = uint8_t((section->sectionFlags & ~kChainSectionLinked) | (entry->flags & kChainSectionLinked));
    auto* next = static_cast<Section*>(LoadRunTimePointer(entry->next));
    SetChainNext(section, next);
    Track* track = SectionFirstTrack(section);
    for (int32_t k = 0; k < entry->trackCount; ++k) {
      const SnapshotTrack* t = cursor.Take<SnapshotTrack>();
      if (t == nullptr || k >= section->trackCount || track->recordSize < kTrackRecordSize) break;
      RestoreTrack(t, track);
      track = NextTrackRecord(track);
    }
    section = next;
  }
  gCyclePassCount.fetch_add(1);
  if (EngineTickHook hook = gCycleHook.load()) hook();
}

bool RunEndOfPlay() {
  Section* first = gPlayChainStart.load(std::memory_order_acquire);
  if (first != nullptr) SetChainConductorPosition(first, nullptr);
  SnapshotCursor cursor = OpenSnapshot();
  const SnapshotHeader* header = gLoopSnapshot != 0 ? cursor.Take<SnapshotHeader>() : nullptr;
  const bool cycles = header != nullptr && gCycleOn != 0 && (gRecording.load() != 0 || gExternalSync.load() == 0);
  if (!cycles) {
    StopMidiPlayback(false);
    gEngineEvents.fetch_or(kEngineEndReached);
    return false;
  }
  uint8_t events = kEngineCycleJump | kEngineCycleJumpSeen;
  if ((gEngineEvents.load() & kEngineLoopRecording) && gPunchOutTick.load() == 0) events |= kEnginePunchOutReached;
  gEngineEvents.fetch_or(events);
  gSyncStepCount.store(0);
  FlushChainNoteOffs();
  FlushZeroLengthNoteOffs();
  gClockInBeat.store(kClockNotOnBeat);
  if (EngineTickHook hook = gPlayTickHook.load()) hook();
  gBar.store(header->bar);
  gClocksPerBeat.store(header->clocksPerBeat);
  gBeatInBar.store(header->beat);
  gBeatsPerBar.store(header->beatsPerBar);
  gClockInBeat.store(header->clockInBeat);
  gMidiClockCountdown.store(header->midiClockCountdown);
  gMidiClockStartCountdown.store(header->midiClockStartCountdown);
  gSyncStepCount.store(header->syncStepCount);
  gSubframeAccumulator.store(header->subframeAccumulator);
  gRunningHours.store(header->hours);
  gRunningMinutes.store(header->minutes);
  gRunningSeconds.store(header->seconds);
  gRunningFrames.store(header->frames);
  // The audio device counts on through the jump: its follower measures the
  // time played since the start, which the jump does not take back. Taken
  // back, the device would look a whole pass ahead and the clock would race
  // through the next pass to catch up.
  if (gMidiTimer.syncTickHandler.load() != AudioClockSyncHandler) gElapsedTime.store(header->elapsed);
  if (header->tempoWord != gTempoWord.load() && !TransportRequestHas(kTransportFixedTempo)) {
    SetEngineTempo(header->tempoWord);
  }
  const int32_t conductorTick = gConductorTick.load();
  gConductorTick.store(header->conductorTick);
  const int32_t startTick = header->startTick;
  RestoreLoopSnapshot();
  const bool rerun = header->conductorTick != conductorTick;
  gTickCount.store(rerun ? startTick : startTick - 1);
  // Without the rerun the start tick plays in the next step, after that
  // step's clock count: one step more keeps the clock on the start's grid.
  if (!rerun) gMidiClockCountdown.fetch_add(1);
  SendCycleJumpToSync();
  if (rerun) return true;
  gEngineEvents.fetch_or(kEngineEndReached);
  return false;
}
