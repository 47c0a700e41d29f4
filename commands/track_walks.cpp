#include "commands/track_walks.h"

#include <cstdint>

#include "model/current_state.h"
#include "model/iterators.h"
#include "model/section.h"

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

void StepWithDescent(void* data) {
  auto* deep = static_cast<DeepStep*>(data);
  deep->step(deep->data);
  if (gWalkAbort == 0) ForEachSubsectionInRange(StepOnSubsectionTrack, deep);
}

}  // namespace

void ForEachSelectedTrackDeep(TrackStep step, void* data) {
  DeepStep deep{step, data};
  ForEachSelectedTrackWithEvents(StepWithDescent, &deep);
}
