// The chain of sections that plays: the play section first, running
// subsections linked in right after it while they sound. Subsections enter
// at their SubSection event and leave when their countdown runs out, at stop
// or at a cycle jump. Timer thread, engine lock held.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "model/track_event.h"

constexpr int32_t kStartSubsectionPlay = 0;

// Starts the subsection that a SubSection event of the track names: links it
// after `section` when it is not linked yet, sets its countdown from the
// event's length and places each of its tracks at the event's bar offset.
void StartSubsection(const TrackEvent* event, int32_t mode, Section* section, Track* track);
// Counts every linked subsection down by one tick; one that reaches 0 is
// unlinked and its tracks' pending note-offs are sent.
void CountDownRunningSubsections(Section* first);
