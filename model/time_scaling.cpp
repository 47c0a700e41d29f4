// Scaling the times of the current section's tracks.
#include "model/time_scaling.h"

#include <algorithm>

#include "model/event_list.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/resolution.h"

namespace {

// Multiplies the times in the current section's tracks by a ratio, in place. ScaleEventTimes
// checks the ratio and sends one Scale through the track iterator; ScaleTrack then handles a
// track's events, its end and its loops. A damaged list does not stop the run: its error is kept
// in the shared Scale and returned at the end.
constexpr int32_t kMaxSubsectionLength = 0xFFFFFF;

struct Scale {
  int32_t numerator;
  int32_t denominator;
  OSErr status;
};

// Event times and lengths are truncated, as the edit commands' time scaling
// does (the exact quotient, without the rounding of a floating factor), so
// that a document converted on opening gets the ticks that scaling it by
// hand gives.
int32_t ScaleEventTime(int32_t time, const Scale& s) {
  // Ticks count from 1, so the origin is taken off first: 961 scaled by 2/1 is 960 x 2 + 1 = 1921.
  // The clamp keeps the result from 0, which would read as the end of the list.
  const int64_t scaled = int64_t(time - 1) * s.numerator / s.denominator + 1;
  return int32_t(std::clamp<int64_t>(scaled, 1, kLastTick));
}

int32_t ScaleLength(int32_t length, const Scale& s, int32_t maximum) {
  if (length <= 0) return length;
  // A length of 1 scaled by 1/2 truncates to 0 and is raised to 1; the maximum is what the
  // record's field can hold.
  return int32_t(std::clamp<int64_t>(int64_t(length) * s.numerator / s.denominator, 1, maximum));
}

OSErr ScaleEvents(Handle list, const Scale& s) {
  EventBlock block = EventBlockOf(list);
  if (block.start == nullptr) return noErr;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    // Checked before anything is written. Scaling leaves the record's size alone, so the same
    // length leads to the next record.
    int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) return kErrRecordBadSize;
    e->time = ScaleEventTime(e->time, s);
    uint8_t kind = e->status & 0xF0;
    if (kind == kEventKindNote) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      note->duration = uint16_t(ScaleLength(note->duration, s, UINT16_MAX));
    } else if (kind == kEventKindSubsection) {
      auto* sub = reinterpret_cast<SubsectionEvent*>(e);
      int32_t scaled = ScaleLength(SubsectionEventLength(e), s, kMaxSubsectionLength);
      sub->lengthLow = uint16_t(scaled & 0xFFFF);
      sub->lengthHigh = uint8_t(scaled >> 16);
      sub->marker = kEventLongMarker;
    }
    e = EventAfter(e, length);
  }
  return noErr;
}

int32_t ScaleTrack(void* data, Track* track) {
  auto* s = static_cast<Scale*>(data);
  OSErr status = ScaleEvents(track->eventList, *s);
  if (status != noErr) s->status = status;
  // The ratio goes in with the denominator first, the reverse of Scale's order. An end of 0 is
  // left as it is.
  if (track->endTick > 0) track->endTick = RescaleTick(track->endTick, s->denominator, s->numerator);
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (view.header != nullptr && view.header->trackEnd > 0) {
    view.header->trackEnd = RescaleTick(view.header->trackEnd, s->denominator, s->numerator);
  }
  for (int32_t i = 0; i < view.count; ++i) {
    LoopEntry& entry = view.entries[i];
    entry.start = RescaleTick(entry.start, s->denominator, s->numerator);
    entry.end = RescaleTick(entry.end, s->denominator, s->numerator);
    // The span is computed anew once both start and end are scaled.
    ComputeLoopSpan(&entry);
  }
  return 0;
}

}  // namespace

OSErr ScaleEventTimes(int32_t numerator, int32_t denominator) {
  // A zero denominator would divide by zero in the event scaling.
  if (numerator <= 0 || denominator <= 0) return kErrParam;
  Scale scale{numerator, denominator, noErr};
  ForEachTrackRecord(ScaleTrack, &scale, false);
  return scale.status;
}
