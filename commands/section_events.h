// The operations on the current track's events that concern subsection
// events (the events that play another section): the name a subsection
// event shows, Edit ▸ Get Section Events, and the track's events mirrored
// in time within a range. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The name shown for a subsection event of the current track with that
// reference word (the reference index x 4): for a subsection block, the
// name of the section with its number; otherwise the block's own name; the
// default name when that is empty, when the section is gone or when the
// track has no such reference.
ConstStringPtr GetSubsectionEventName(uint16_t referenceWord);
// The section a subsection event of the current track with that reference
// word plays (a subsection block's linked section, or the block itself);
// null when the track has no such reference or the section is gone.
struct Section;
const Section* SubsectionEventPlayedSection(uint16_t referenceWord);
// Edit ▸ Get Section Events: with a time range selected, one undo step in
// which every subsection event in the range is replaced by the events of
// the section it plays, and that section's conductor events and markers
// come along
// (GetSectionEvents).
void GetSectionEventsCommand();
// The conductor events (meters, tempos, keys, master volumes) of the
// section a subsection event of the current track plays, over its ticks
// 1 to `length`, put into the current section from `destination` on, in
// place of the current section's own events of that span; its markers of
// those ticks are added beside the current section's. Nothing when the
// reference plays no section; the memory status otherwise.
OSErr GetSectionEvents(int32_t length, int32_t destination, uint16_t referenceWord);
// Every event in start <= time < end that the walk's filter accepts, but
// the subsection events, is mirrored in the range: it moves to start + end
// - its far edge (a note's end, cut at the range's end; any other event's
// time). The list is sorted again.
void ReverseTrackEventsInRange(int32_t start, int32_t end);
