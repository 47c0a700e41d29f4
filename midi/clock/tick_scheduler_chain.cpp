// The walks of playback beyond a track's own events: running subsections
// linked into the chain and counted down, the loop segments of a looping
// track, and the conductor list of the chain's first section with the master
// volume it sets. Each walk trusts a stored position only while it still
// lies on a record of its block; otherwise it seeks again, so an edited or
// moved list never leads a walk outside its block.
#include <algorithm>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/ports/outputs_table.h"
#include "model/conductor_list.h"
#include "model/event_list.h"
#include "model/fader_law.h"
#include "model/loops.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/resolution.h"
#include "model/tempo_table.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "platform/memory.h"

// Running subsections: linked into the chain right after the section that
// plays them, counted down tick by tick, unlinked when they run out. A
// SubSection event is trusted only as far as its track's references go, and
// the subsection's tracks are walked only inside its block.

namespace {

// The subsection block that the event names and its size, or null.
Section* SubsectionOfEvent(const SubsectionEvent* event, Track* track, int32_t* size) {
  const int32_t index = event->referenceWord / 4;
  if (index >= track->subsectionRefCount) return nullptr;
  if (track->recordSize < kTrackRecordSize + (index + 1) * kSubsectionRefSize) return nullptr;
  const Handle h = TrackSubsectionRef(track, index)->section;
  auto* section = h != 0 ? static_cast<Section*>(TbHandleDerefSized(h, size)) : nullptr;
  return *size >= kSectionHeaderSize ? section : nullptr;
}

// Places one track of a starting subsection at tick c of the subsection: its
// last tick played is c, so its first tick plays c + 1. A track under edit
// keeps its flags and stays off its list, which the user-interface thread
// may be moving right now (the bit that marks the edit is the one the
// start would clear): the edit's end, which counts the starts, finds its
// place again from the song tick and the subsection's base tick.
void PlaceSubsectionTrack(Track* t, int32_t c) {
  SetTrackRepeatPass(t, false);
  int32_t playTick = c;
  if (t->loopRecord != 0) {
    playTick = SeekLoopPosition(t, c + 1) - 1;
  } else if (t->playFlags & kTrackLoops) {
    playTick = t->endTick > 1 ? c % (t->endTick - 1) : 0;
  }
  if (playTick < 0) playTick = 0;
  t->playStartTick = playTick;
  if (t->trackFlags & kTrackEditing) return;
  t->trackFlags &= uint8_t(~(kPlayCountOnly | kPlayReseek | kPlayCountOnlyToo));
  const EventBlock block = EventBlockOf(t->eventList);
  TrackEvent* position = nullptr;
  if (block.start != nullptr) {
    position = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, playTick + 1);
  }
  SetTrackPlayPosition(t, position);
}

}  // namespace

void StartSubsection(const TrackEvent* event, int32_t /*mode*/, Section* section, Track* track) {
  const auto* sub = reinterpret_cast<const SubsectionEvent*>(event);
  int32_t size = 0;
  Section* block = SubsectionOfEvent(sub, track, &size);
  if (block == nullptr || block == section) return;
  const int32_t c = SubsectionBarOffset(sub, block);
  SubsectionCountdown(block) = (sub->lengthHigh << 16) | sub->lengthLow;
  if ((block->sectionFlags & kChainSectionLinked) == 0) {
    block->sectionFlags |= kChainSectionLinked;
    SetSubsectionEndTick(block, track->endTick - 1);
    SetChainNext(block, ChainNext(section));
    SetChainNext(section, block);
  }
  // Its tracks play their tick c + 1 at this song tick, started anew or not.
  SubsectionBaseTick(block) = SubsectionBaseTickFor(gTickCount.load(std::memory_order_relaxed) - 1, c);
  if (track->playFlags & kTrackAudible) {
    block->sectionFlags |= kChainSectionSounds;
  } else {
    block->sectionFlags &= uint8_t(~kChainSectionSounds);
  }
  gSubsectionStarts.fetch_add(1, std::memory_order_relaxed);
  int32_t at = kSectionHeaderSize;
  Track* t = SectionFirstTrack(block);
  for (int32_t i = 0; i < block->trackCount; ++i) {
    if (t->recordSize < kTrackRecordSize || at + t->recordSize > size) break;
    PlaceSubsectionTrack(t, c);
    at += t->recordSize;
    t = NextTrackRecord(t);
  }
}

void CountDownRunningSubsections(Section* first) {
  Section* previous = first;
  int32_t guard = kMaxScheduledChainSections;
  for (Section* s = ChainNext(first); s != nullptr && guard-- > 0;) {
    Section* next = ChainNext(s);
    const bool linked = (s->sectionFlags & kChainSectionLinked) != 0;
    if (linked) SubsectionCountdown(s) = SubsectionCountdown(s) - 1;
    if (linked && SubsectionCountdown(s) <= 0) {
      SetChainNext(previous, next);
      SetChainNext(s, nullptr);
      s->sectionFlags &= uint8_t(~kChainSectionLinked);
      FlushSectionNoteOffs(s);
    } else {
      previous = s;
    }
    s = next;
  }
}

// Loop segments while a track plays. The record keeps byte offsets of its
// segments' events, never addresses, and an offset is used only when it
// still names a record of the list; otherwise the event is sought again.

namespace {

int32_t OffsetOfFirstAtOrAfter(const EventBlock& block, int32_t tick) {
  if (block.start == nullptr) return -1;
  TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
  return e == nullptr ? -1 : int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
}

// The event at a stored offset when it is the first at or after the tick,
// else the one sought from the list start.
TrackEvent* EventAtOffset(const EventBlock& block, int32_t offset, int32_t tick) {
  if (block.start == nullptr) return nullptr;
  const int32_t size = int32_t(block.end - block.start);
  if (offset >= 0 && offset <= size - kEventEndRecordSize) {
    auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
    if (e->time == 0 || e->time >= tick) return e;
  }
  return FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
}

}  // namespace

void RecomputeLoopPositions(Track* track) {
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  const EventBlock block = EventBlockOf(track->eventList);
  for (int32_t i = 0; i < view.count; ++i) {
    view.entries[i].startEventOffset = OffsetOfFirstAtOrAfter(block, view.entries[i].start);
    view.entries[i].endEventOffset = OffsetOfFirstAtOrAfter(block, view.entries[i].end);
  }
}

int32_t NextLoopSegment(Handle loopRecord, Track* track, int32_t playTick, TrackEvent** next) {
  LoopRecordView view = ViewLoopRecord(loopRecord);
  const EventBlock block = EventBlockOf(track->eventList);
  const int32_t index = view.header != nullptr ? view.header->currentEntry : -1;
  if (index < 0 || index >= view.count) {
    // Past its last loop the track has played through its record.
    *next = nullptr;
    return 0;
  }
  LoopEntry& entry = view.entries[index];
  if (entry.start > 0 && entry.end > entry.start) {
    entry.pass += 1;
    if (entry.count == 0 || entry.pass < entry.count) {
      entry.passStart += entry.end - entry.start;
      *next = EventAtOffset(block, entry.startEventOffset, entry.start);
      return entry.start;
    }
  }
  // The loop is through: the next one becomes current and play goes on after
  // this loop's end.
  view.header->currentEntry = index + 1;
  int32_t end = view.header->trackEnd;
  if (index + 1 < view.count) {
    LoopEntry& following = view.entries[index + 1];
    following.pass = 0;
    following.passStart = following.start;
    if (following.end < end) end = following.end;
  }
  track->endTick = end;
  const int32_t tick = playTick > entry.end ? playTick : entry.end;
  *next = tick == entry.end ? EventAtOffset(block, entry.endEventOffset, tick)
                            : EventAtOffset(block, -1, tick);
  return tick;
}

// Following the conductor list of the chain's first section while playing.
// The stored conductor position is used only while it lies on a record of
// the section's list; otherwise it is sought again from the conductor tick,
// so an edited or moved list never leads the walk outside its block.

uint8_t gMasterVolumeSetting = 0;
std::atomic<int32_t> gMasterScale{4096};
std::atomic<int32_t> gMasterVolumeScale{4096};

namespace {

constexpr int32_t kUnityScale = 4096;

// The section's list as a range of whole records, or an empty range.
bool ConductorRange(Section* section, ConductorEvent** first, ConductorEvent** end) {
  if (section->conductorList == 0 || !IsConductorListSound(section)) return false;
  *first = GetConductorList(section);
  *end = *first + section->conductorBytesUsed / kConductorEventSize;
  return true;
}

// The stored position when it is one of the list's records, else sought again.
ConductorEvent* ValidPosition(Section* section) {
  ConductorEvent* position = ChainConductorPosition(section);
  if (position == nullptr) return nullptr;
  ConductorEvent* first = nullptr;
  ConductorEvent* end = nullptr;
  if (ConductorRange(section, &first, &end) && position >= first && position <= end &&
      (reinterpret_cast<uint8_t*>(position) - reinterpret_cast<uint8_t*>(first)) % kConductorEventSize == 0) {
    return position;
  }
  position = FindConductorEventAtOrAfter(section, gConductorTick.load(std::memory_order_relaxed) + 1);
  SetChainConductorPosition(section, position);
  return position;
}

// Every event due at the conductor tick.
void PlayDueConductorEvents(Section* section) {
  ConductorEvent* e = ValidPosition(section);
  if (e == nullptr) return;
  const int32_t tick = gConductorTick.load(std::memory_order_relaxed);
  while (e->type != kConductorEnd && e->time <= tick) {
    switch (e->type) {
      case kConductorTimeSignature:
        gBeatsPerBar.store(int16_t(e->flags & kConductorBeatsMask), std::memory_order_relaxed);
        gClocksPerBeat.store(int16_t(e->value), std::memory_order_relaxed);
        break;
      case kConductorKeySignature:
        gKeySignature.store(int16_t(e->value), std::memory_order_relaxed);
        break;
      case kConductorMasterVolume:
        if ((gMasterVolumeSetting & (kMasterVolumePlays | kMasterVolumeOverridden)) == kMasterVolumePlays) {
          gEngineEvents.fetch_or(kEngineMasterVolumePlayed);
          ApplyMasterVolume(e->value, true);
        }
        break;
      default:
        break;  // a tempo took effect one tick ahead
    }
    e = NextConductorEvent(e);
  }
  SetChainConductorPosition(section, e);
}

// A repeating conductor list starts again at tick 1 with the
// section's defaults.
bool RepeatConductor(Section* section) {
  if ((section->playFlags & kSectionConductorRepeats) == 0) return false;
  if (gConductorTick.load(std::memory_order_relaxed) < gConductorLoopLength.load(std::memory_order_relaxed)) {
    return false;
  }
  gConductorTick.store(1, std::memory_order_relaxed);
  SetChainConductorPosition(section, FindConductorEventAtOrAfter(section, 1));
  gBeatsPerBar.store(int16_t(section->defaultBeatsPerBar ? section->defaultBeatsPerBar : 1));
  gClocksPerBeat.store(int16_t(section->defaultClocksPerBeat ? section->defaultClocksPerBeat : 1));
  gKeySignature.store(int16_t(section->defaultKey));
  if (!TransportRequestHas(kTransportFixedTempo)) SetEngineTempo(section->defaultTempo);
  return true;
}

// The tempo events of the next tick already give this tick its
// length, when the song is its own tempo source.
void ApplyTempoOneTickAhead(Section* section) {
  const bool ownTempo = (gSyncFlags.load(std::memory_order_relaxed) & kSyncFlagClockFromSong) != 0 ||
                        gExternalSync.load(std::memory_order_relaxed) == 0;
  if (!ownTempo) return;
  ConductorEvent* e = ValidPosition(section);
  if (e == nullptr) return;
  const int32_t next = gConductorTick.load(std::memory_order_relaxed) + 1;
  for (; e->type != kConductorEnd && e->time == next; e = NextConductorEvent(e)) {
    if (e->type == kConductorTempo) ApplyConductorTempoToClock(e->value);
  }
}

}  // namespace

ConductorEvent* FindConductorEventAtOrAfter(Section* section, int32_t tick) {
  ConductorEvent* first = nullptr;
  ConductorEvent* end = nullptr;
  if (!ConductorRange(section, &first, &end)) return nullptr;
  ConductorEvent* e = first;
  while (e->type != kConductorEnd && e->time < tick) e = NextConductorEvent(e);
  return e;
}

void ApplyConductorTempoToClock(int32_t tempo) {
  gTempoWord.store(uint16_t(tempo), std::memory_order_relaxed);
  if (!TransportRequestHas(kTransportFixedTempo)) SetTickLengthForTempo(ScaleTempo(tempo, 0));
}

void FollowConductor(Section* first) {
  PlayDueConductorEvents(first);
  if (RepeatConductor(first)) {
    PlayDueConductorEvents(first);
  } else {
    ApplyTempoOneTickAhead(first);
  }
  ConductorEvent* position = ChainConductorPosition(first);
  if ((position == nullptr || position->type == kConductorEnd) &&
      (first->sectionFlags & kChainSectionReseekConductor)) {
    first->sectionFlags = uint8_t((first->sectionFlags & ~kChainSectionReseekConductor) |
                                  kChainSectionConductorReseeked);
    SetChainConductorPosition(first, FindConductorEventAtOrAfter(first, gConductorReseekTick.load()));
    PlayDueConductorEvents(first);
  }
}

int32_t ConductorTicksWithoutWork(Section* first, int32_t limit) {
  if (first->sectionFlags & kChainSectionReseekConductor) return 0;
  const int64_t tick = gConductorTick.load(std::memory_order_relaxed);
  int64_t empty = limit;
  // A repeating list starts again (with the section's defaults) at the tick
  // that finds the conductor tick at its loop length.
  if (first->playFlags & kSectionConductorRepeats) {
    empty = std::min<int64_t>(empty, gConductorLoopLength.load(std::memory_order_relaxed) - tick - 1);
  }
  ConductorEvent* position = ChainConductorPosition(first);
  if (position != nullptr) {
    ConductorEvent* begin = nullptr;
    ConductorEvent* end = nullptr;
    if (!ConductorRange(first, &begin, &end) || position < begin || position > end ||
        (reinterpret_cast<uint8_t*>(position) - reinterpret_cast<uint8_t*>(begin)) % kConductorEventSize != 0) {
      return 0;  // the next tick seeks the list again
    }
    // A tempo event gives the tick before its own its length.
    if (position < end && position->type != kConductorEnd) empty = std::min<int64_t>(empty, position->time - tick - 2);
  }
  return int32_t(std::clamp<int64_t>(empty, 0, limit));
}

int32_t ScaleByMasterVolume(int32_t value, int32_t deviceType) {
  if (deviceType == kDeviceTypeSoftSynth || deviceType == kDeviceTypeRewire) return value;
  const int32_t master = gMasterScale.load(std::memory_order_relaxed);
  if (master == kUnityScale) return value;
  if (master == 0) return 0;
  return value * master / kUnityScale;
}

void SetMasterVolume(int32_t value, bool send) {
  const int32_t masterIndex = gMainOutputCount + gAuxChannelCount;
  OutputChannel* master = GetOutputRecord(masterIndex);
  const int32_t previous = master != nullptr ? OutputVolume(master) : gMasterScale.load() * 127 / kUnityScale;
  if (master != nullptr) SetChannelVolume(master, value);
  const int32_t v = std::clamp(value, 0, 127);
  gMasterScale.store((v * kUnityScale + 63) / 127);
  gMasterVolumeScale.store(gFaderLawTable[size_t(v)] * kUnityScale / kUnityGain);
  if (value == previous) return;
  if (master != nullptr) master->options |= kOutputVolumeFromController;
  if (!send) return;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr) break;
    const uint8_t type = output->slotType[0];
    if (type == kDeviceTypeSoftSynth || type == kDeviceTypeRewire) continue;
    if ((output->options & kOutputPlayedByAudibleTrack) == 0 || output->volumeController != kVolumeController) continue;
    MidiSendRoutine routine = SendRoutineFromId(output->slotRoutine[0]);
    if (routine == nullptr) continue;
    const int32_t scaled = std::clamp(ScaleByMasterVolume(OutputVolume(output), type), 0, 127);
    MidiPacket packet = {kPacketFromProgram,
                         kMidiPacketHeaderSize + 3,
                         0,
                         {uint8_t(kEventKindController | (output->slotChannel[0] & 0x0F)), kVolumeController,
                          uint8_t(scaled)}};
    routine(&packet, output->slotPort[0]);
  }
}
