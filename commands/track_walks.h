// The walk the range commands of the Options menu share: a command's step
// runs on each selected track that has events, then on the tracks of the
// sections that the track's subsection events play inside the edit range
// (with the range in that section's own ticks). gWalkAbort stops it.
#pragma once
#include <cstdint>

#include "commands/event_walk.h"
#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/track_event.h"

using TrackStep = void (*)(void* data);

void ForEachSelectedTrackDeep(TrackStep step, void* data);

// The step on the current track inside the track-edit bracket: while the
// song plays the clock keeps off the track, since a step may re-time,
// remove or sort the very events it is about to send, or free what it
// reads as it sends them.
void StepTrackUnderEdit(TrackStep step, void* data);

// The step on each selected track with events, each inside the bracket.
void ForEachSelectedTrackWithEventsUnderEdit(TrackStep step, void* data);

// Whether the section has tracks and every one is selected: the commands
// then move the section's markers and conductor events with the tracks.
bool EveryTrackSelected();

// Visits the current track's events of the edit range in list order, from
// the first at or after its start while their time lies before its end:
// each becomes gCurrentEvent with its kind split (gEventKind,
// gEventChannel) and visit(event, time) runs. The list must neither grow
// nor shrink meanwhile; a visit may re-time the event. Stops at the end
// record or at a damaged record.
template <class Visit>
void ForEachEventInRange(Visit visit) {
  SeekSelectionStart();
  if (gCurrentEvent == nullptr) return;
  const uint8_t* const blockEnd = CurrentTrackEventBlock().end;
  for (TrackEvent* e = gCurrentEvent; EventHeadInBlock(e, blockEnd) && e->time != 0 && e->time < gSelectionEndTick;) {
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) break;
    gCurrentEvent = e;
    const int32_t time = SplitEventStatus(e);
    visit(e, time);
    e = EventAfter(e, length);
  }
}
