/*
 * Carries a command's step through the generic track walks by packing the function and its data
 * into a DeepStep on the caller's stack, which small adapters unpack for each track. A selected
 * track's step runs between BeginTrackEdit and EndTrackEdit; its subsections follow once that
 * bracket has closed. The callbacks share gWalkAbort, which decides whether the descent starts.
 */
#include "commands/track_walks.h"

#include <cstdint>

#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/section.h"
#include "model/selection.h"

namespace {

struct DeepStep {
  TrackStep step;
  void* data;
};

int32_t StepOnSubsectionTrack(void* data, Track* track) {
  const auto* deep = static_cast<const DeepStep*>(data);
  if (track->eventList != 0) deep->step(deep->data);
  return gWalkAbort;
}

void StepUnderEdit(void* data) {
  const auto* deep = static_cast<const DeepStep*>(data);
  StepTrackUnderEdit(deep->step, deep->data);
}

void StepWithDescent(void* data) {
  auto* deep = static_cast<DeepStep*>(data);
  StepUnderEdit(deep);
  if (gWalkAbort == 0) ForEachSubsectionInRange(StepOnSubsectionTrack, deep);
}

}  // namespace

void StepTrackUnderEdit(TrackStep step, void* data) {
  BeginTrackEdit();
  step(data);
  // A step that stopped the walk keeps it stopped: the end may walk the
  // played copies of a linked section, which starts its own walk afresh.
  const int32_t abort = gWalkAbort;
  EndTrackEdit();
  // Only a stop is put back; with 0 saved, whatever EndTrackEdit left stands.
  if (abort != 0) gWalkAbort = abort;
}

void ForEachSelectedTrackWithEventsUnderEdit(TrackStep step, void* data) {
  DeepStep each{step, data};
  ForEachSelectedTrackWithEvents(StepUnderEdit, &each);
}

void ForEachSelectedTrackDeep(TrackStep step, void* data) {
  DeepStep deep{step, data};
  ForEachSelectedTrackWithEvents(StepWithDescent, &deep);
}

bool EveryTrackSelected() {
  const int32_t count = gCurrentSection->trackCount;
  for (int32_t i = 0; i < count; ++i) {
    const Track* t = GetTrackByIndex(i);
    // An index without a track is passed over, not counted as unselected.
    if (t != nullptr && !IsTrackSelected(t)) return false;
  }
  return count > 0;
}
