// What the selected tracks hold, counted for the enabling of menu items.
#pragma once
#include <cstdint>

struct TrackKindCounts {
  int32_t tracks;
  int32_t offTracks;          // play flags bit 4: never audible
  int32_t secondSlotTracks;   // audio flags bit 3
  int32_t groupedTracks;
  uint8_t hasGroup;
  uint8_t hasLoopsOrSubsections;
  uint8_t hasEvents;
  uint8_t hasSubsectionRefs;  // a track with events has subsection references
  uint8_t noteLikeLane;
  uint8_t reserved[3];
};
static_assert(sizeof(TrackKindCounts) == 24);

// Fills the counts by a walk of the selected tracks; returns hasGroup.
uint8_t CountTrackKinds(TrackKindCounts* counts);
