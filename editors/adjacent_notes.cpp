// The notes are gathered first: the walk wraps at either end and a run of
// notes that start together counts as one place to step from.
#include "editors/adjacent_notes.h"
#include "editors/position_readout.h"
#include "model/midi_bytes.h"

#include <vector>

#include "editors/editor_follow.h"
#include "editors/editor_views.h"
#include "editors/locate_views.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_selection.h"
#include "model/iterators.h"
#include "model/selection_range.h"
#include "model/track_event.h"

namespace {

std::vector<TrackEvent*> NotesOfCurrentTrack() {
  std::vector<TrackEvent*> notes;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return notes;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    if ((e->status & 0xF0) == kEventKindNote) notes.push_back(e);
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) break;
    e = EventAfter(e, length);
  }
  return notes;
}

void DeselectEventsOfTrack(void*) { DeselectTrackEvents(); }

}  // namespace

void SelectAdjacentNote(int32_t direction, bool extend) {
  const std::vector<TrackEvent*> notes = NotesOfCurrentTrack();
  if (notes.empty()) return;
  const int32_t count = int32_t(notes.size());
  const int32_t from = gSelectionStartTick;
  int32_t i = 0;
  while (i < count && notes[size_t(i)]->time < from) ++i;
  int32_t next = 0;
  if (direction > 0) {
    next = i;
    while (next < count && notes[size_t(next)]->time == from) ++next;
    if (next >= count) next = 0;
  } else {
    next = i - 1;
    if (next < 0) next = count - 1;
  }
  const int32_t time = notes[size_t(next)]->time;
  const ptrdiff_t offset =
      reinterpret_cast<uint8_t*>(notes[size_t(next)]) - CurrentTrackEventBlock().start;
  if (!extend) {
    ForEachSelectedTrackWithEvents(DeselectEventsOfTrack, nullptr);
    SetRangeTicks(time, time);
  }
  // The walk over the selected tracks may have moved the current track's
  // block: the note is found again by its offset.
  gCurrentEvent = reinterpret_cast<TrackEvent*>(CurrentTrackEventBlock().start + offset);
  ApplyEventSelection(time, kSelectSelect);
  gEditors.RedrawTrackViews(false);
  LocateViewsToTime(time, kLocateAllViews);
  const auto* note = reinterpret_cast<const NoteEvent*>(gCurrentEvent);
  DrawReadoutField(time, note->pitch, 0, note->velocity & kMidiDataMask, false);
  ScrollEditorToPlayPosition();
}
