// The tracks of the playing section that have nothing due sleep until the
// play tick at which they have work: their next event's time or their end.
// A sleeping track only counts its play tick; the scheduler neither reads
// its event list nor walks its events. What a wake was taken from (the next
// event's position and the end tick) is kept with it, so a track that is
// re-placed, re-sought or cut short is looked at again at once, and the
// edit brackets forget every wake (an edit may change what a position
// holds). A wake also keeps the track's list block as it was found, so the
// block table is asked once per play start, edit or new list instead of
// every tick: playback keeps the lists it plays locked, a locked block never
// moves, and its size changes only inside an edit bracket.
#pragma once
#include <cstdint>

#include "model/event_list.h"
#include "model/section.h"
#include "model/track_event.h"

struct TrackWake {
  const TrackEvent* position;  // the next event when the wake was taken
  int32_t tick;                // the first play tick with work; 0: every tick
  int32_t endTick;
  Handle list;                 // the list whose block is kept, 0: none kept
  EventBlock block;
};

// User-interface thread, before the clock plays the section: one wake per
// track of it. The table is allocated outside the engine lock and handed
// over under it; without memory the tracks are simply never skipped.
void PrepareTrackWakes(const Section* section);
// Clock thread: the wakes of the section's tracks by index, and their count
// (tracks added since have none); null when the section is not the one
// prepared.
TrackWake* TrackWakesOf(const Section* section, int32_t* count);
// Clock thread, at the start of a tick: clears every wake and the blocks
// kept when an edit bracket asked for it since the last tick.
void RefreshTrackWakes();
// Any thread: every track is looked at again from the next tick on.
void ForgetTrackWakes();
// Clock thread: the block of the track's list, kept in its wake (found
// again when the track's list is another one). Inline: every playing
// track asks it every tick.
inline EventBlock WakeEventBlock(const Track* track, TrackWake* wake) {
  if (wake->list != track->eventList || wake->list == 0) {
    wake->list = track->eventList;
    wake->block = EventBlockOf(track->eventList);
  }
  return wake->block;
}
