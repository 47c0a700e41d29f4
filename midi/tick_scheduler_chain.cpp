// Running subsections: linked into the chain right after the section that
// plays them, counted down tick by tick, unlinked when they run out. A
// SubSection event is trusted only as far as its track's references go, and
// the subsection's tracks are walked only inside its block.
#include "midi/tick_scheduler_chain.h"

#include "midi/tick_scheduler.h"
#include "midi/tick_scheduler_fields.h"
#include "midi/timed_events.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "platform/memory.h"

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
// last tick played is c, so its first tick plays c + 1.
void PlaceSubsectionTrack(Track* t, int32_t c) {
  t->stateFlags &= uint8_t(~kTrackStateRepeatPass);
  t->trackFlags &= uint8_t(~(kPlayCountOnly | kPlayReseek | kPlayCountOnlyToo));
  int32_t playTick = c;
  if (t->loopRecord != 0) {
    playTick = SeekLoopPosition(t, c + 1) - 1;
  } else if (t->playFlags & kTrackLoops) {
    playTick = t->endTick > 1 ? c % (t->endTick - 1) : 0;
  }
  if (playTick < 0) playTick = 0;
  t->playStartTick = playTick;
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
  const int32_t bars = sub->valueLow | (sub->valueHigh << 8);
  const int32_t beats = block->defaultBeatsPerBar ? block->defaultBeatsPerBar : 1;
  const int32_t clocks = block->defaultClocksPerBeat ? block->defaultClocksPerBeat : 1;
  const int64_t offset = int64_t(bars) * beats * clocks;
  const int32_t c = offset > 0x7FFFFFFE ? 0x7FFFFFFE : int32_t(offset);
  SubsectionCountdown(block) = (sub->lengthHigh << 16) | sub->lengthLow;
  if ((block->sectionFlags & kChainSectionLinked) == 0) {
    block->sectionFlags |= kChainSectionLinked;
    SubsectionBaseTick(block) = event->time - 1;
    SetSubsectionEndTick(block, track->endTick - 1);
    SetChainNext(block, ChainNext(section));
    SetChainNext(section, block);
  }
  if (track->playFlags & kTrackAudible) {
    block->sectionFlags |= kChainSectionSounds;
  } else {
    block->sectionFlags &= uint8_t(~kChainSectionSounds);
  }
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
  int32_t guard = kMaxChainSections;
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
