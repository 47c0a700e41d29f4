// Counting what the selected tracks hold.
#include "model/track_kind_counts.h"

#include <cstring>

#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"

namespace {
void CountTrack(void* data) {
  auto* c = static_cast<TrackKindCounts*>(data);
  const Track* t = gCurrentTrack;
  ++c->tracks;
  if (t->playFlags & kTrackNeverAudible) ++c->offTracks;
  if (t->audioFlags & kTrackAudioSecondSlot) ++c->secondSlotTracks;
  if (t->group != 0) {
    ++c->groupedTracks;
    c->hasGroup = 1;
  }
  if (t->loopRecord != 0 || t->subsectionRefCount != 0) c->hasLoopsOrSubsections = 1;
  if (t->eventList != 0) {
    c->hasEvents = 1;
    // Stays 0 for a referenced track without an event list; such a track sets only
    // hasLoopsOrSubsections.
    if (t->subsectionRefCount != 0) c->hasSubsectionRefs = 1;
  }
}
}  // namespace

uint8_t CountTrackKinds(TrackKindCounts* counts) {
  // The callback only increments and sets, so old values must go first. With no track selected
  // everything stays 0 except noteLikeLane, which comes from the lane kind instead of the walk.
  std::memset(counts, 0, sizeof *counts);
  ForEachSelectedTrackInPlace(CountTrack, counts);
  counts->noteLikeLane = IsNoteLikeLaneKind(gLaneKind) ? 1 : 0;
  return counts->hasGroup;
}
