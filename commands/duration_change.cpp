/*
 * Rewrites note durations over the selection by one of several modes, then optionally lines the
 * notes up in equal slots and trims overlaps of the same pitch. RunDuration wraps the work in an
 * undo step, and ChangeTrackDurations does one track in a single forward walk. The walk relies on
 * the shared current event and its split status, so a helper that looks ahead has to restore both.
 * List size, order and track end are put right only after the walk.
 */
#include "commands/duration_change.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "commands/event_walk.h"
#include "core/arithmetic.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/midi_bytes.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"

DurationParameters gDurationSettings;

namespace {

// Below 0 because offset 0 is a valid place in the event block.
constexpr int32_t kNoNote = -1;

NoteEvent* NoteAt(const EventBlock& block, int32_t offset) {
  return reinterpret_cast<NoteEvent*>(block.start + offset);
}


// Mode 2: the start of the next note the primary filter accepts that lies
// more than the chord window after t (notes closer belong to t's chord);
// kNoNote when the range holds none.
int32_t NextChordStart(TrackEvent* after, const uint8_t* blockEnd, int32_t t, int32_t window) {
  // The filter takes no argument and judges the current event, so the look-ahead has to move
  // gCurrentEvent. The split status is rebuilt for the kept event at the end, as the caller goes
  // on working with that note.
  TrackEvent* const kept = gCurrentEvent;
  int32_t found = kNoNote;
  for (TrackEvent* e = after;;) {
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) break;
    gCurrentEvent = e;
    const int32_t next = SplitEventStatus(e);
    if (next == 0 || next >= gSelectionEndTick) break;
    // With t at 480 and a window of 10, a note at 488 is passed over as part of the chord and one
    // at 960 is returned.
    if (gEventWalkFilter() && std::abs(next - t) > window) {
      found = next;
      break;
    }
    e = EventAfter(e, length);
  }
  gCurrentEvent = kept;
  SplitEventStatus(kept);
  return found;
}

void DurationOperation() {
  SetCurrentUndoKind(kUndoKindDuration);
  gDocumentDirty = 1;
  ForEachSelectedTrackInPlace([](void*) { ChangeTrackDurations(&gDurationSettings); }, nullptr);
}

}  // namespace

void ChangeTrackDurations(const DurationParameters* p) {
  if (gCurrentTrack->eventList == 0) return;
  const int32_t start = gSelectionStartTick;
  const int32_t end = gSelectionEndTick;
  const bool concatenate = (p->flags & kDurationConcatenate) != 0;
  const bool trim = (p->flags & kDurationTrim) != 0;
  // The offset of the last note of each pitch, for the trim.
  std::array<int32_t, kMidiDataRange> lastOfPitch;
  lastOfPitch.fill(kNoNote);
  // The slot times start at the range start, not at the first note, so concatenation also moves
  // the first chord there.
  int32_t slotTime = start, nextSlot = 0, chordStart = 0;
  bool firstNote = true;
  int32_t latestEnd = 0;
  int32_t removed = 0;

  SeekSelectionStart();
  while (gCurrentEvent != nullptr) {
    // Fetched again on each pass; the trim therefore remembers notes by offset and not by pointer.
    const EventBlock block = CurrentTrackEventBlock();
    const int32_t length = CheckedEventLength(gCurrentEvent, block.end);
    if (length == 0) break;
    const int32_t t = SplitEventStatus(gCurrentEvent);
    if (t == 0 || t >= end) break;
    if (gEventKind != kEventKindNote || !gEventWalkFilter()) {
      gCurrentEvent = EventAfter(gCurrentEvent, length);
      continue;
    }
    auto* note = reinterpret_cast<NoteEvent*>(gCurrentEvent);
    const int32_t old = note->duration;
    int32_t duration = old;
    switch (p->mode) {
      case kDurationSet: duration = p->setValue; break;
      case kDurationAdd: duration = ClampNoteDuration(int64_t(old) + p->addValue); break;
      case kDurationScaleFrom:
      case kDurationScaleTo: {
        // The percentage runs in a straight line over the range: from 100 to 50 over 1000 clocks,
        // a note 500 clocks in gets 75, and its duration of 200 becomes 150. The divisor cannot be
        // 0, because a note was found before the range end.
        const int32_t percent = p->mode == kDurationScaleTo
                                    ? p->scaleTo
                                    : p->scaleFrom + MulDivRounded(t - start, p->scaleFromEnd - p->scaleFrom, end - start);
        duration = ClampNoteDuration(MulDivRounded(old, percent, kWholePercent));
        break;
      }
      case kDurationExtend: {
        const int32_t next = NextChordStart(EventAfter(gCurrentEvent, length), block.end, t, p->chordWindow);
        if (next == kNoNote) {
          // The last chord of the range reaches the range end; it takes no
          // part in the concatenation or the trim.
          if (!(p->flags & kDurationNoStretchToEnd) && old < end - t) note->duration = uint16_t(ClampNoteDuration(end - t));
          // This branch skips the common ending of the loop, so it has to record the note's end
          // itself.
          latestEnd = std::max(latestEnd, t + note->duration);
          gCurrentEvent = EventAfter(gCurrentEvent, length);
          continue;
        }
        // A gap longer than a note can last gives the longest note, not a
        // wrapped short one.
        duration = ClampNoteDuration(next - t);
        break;
      }
      default: break;
    }
    // Reached, for example, by setting a duration of 0. The loop goes on without stepping forward,
    // since the event to look at next is again gCurrentEvent. The bytes are only counted here and
    // given back once after the walk, and firstNote stays set until a note survives.
    if (duration <= 0) {
      DeleteCurrentEvent();
      removed += kLongEventSize;
      continue;
    }
    note->duration = uint16_t(std::min(duration, kLongestNoteDuration));

    if (concatenate) {
      if (firstNote) {
        nextSlot = t + p->setValue;
        chordStart = t;
      } else if (std::abs(chordStart - t) > std::abs(nextSlot - t)) {
        nextSlot = t + p->setValue;
        slotTime += p->setValue;
        chordStart = t;
      }
      InitEventTemplate(gCurrentEvent, slotTime);
    }
    firstNote = false;

    if (trim) {
      const int32_t offset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
      // Read again from the event, because concatenation may have moved it away from t.
      const int32_t here = gCurrentEvent->time;
      int32_t& last = lastOfPitch[note->pitch & kMidiDataMask];
      if (last != kNoNote) {
        NoteEvent* previous = NoteAt(block, last);
        const int32_t previousEnd = previous->time + previous->duration;
        if (previousEnd >= here) {
          // A previous note at 1000 lasting 600, met by a new one at 1480 with a minimum gap of
          // 10, is cut to 470. If the new note lasts only 50, it is lengthened to 120 below, so
          // the pitch still sounds until 1600.
          const int32_t shortened = here - p->minimumGap - previous->time;
          // Happens when both notes start together or closer than the gap. The earlier one stays
          // in the list with the shortest duration and a mark, so the remembered offsets still
          // hold.
          if (shortened <= 0) {
            previous->duration = 1;
            previous->flags |= kTrimmedToNothingMark;
          } else {
            previous->duration = uint16_t(shortened);
          }
          if (here + note->duration < previousEnd) note->duration = uint16_t(ClampNoteDuration(previousEnd - here));
        }
      }
      last = offset;
    }
    latestEnd = std::max(latestEnd, gCurrentEvent->time + note->duration);
    gCurrentEvent = EventAfter(gCurrentEvent, length);
  }
  ShrinkTrackEventsBy(removed);
  // Only the filtered notes were moved to slots, so they may now stand out of time order with the
  // events left in place.
  if (concatenate) SortTrackEvents(gCurrentTrack->eventList);
  ShrinkTrackEndIfPast(latestEnd);
}

void RunDuration() {
  RunUndoable(DurationOperation);
  gEditors.MarkEditorSlotsDirty();
  gEditors.RedrawTrackViews(false);
}
