// How many note-offs the tracks of a song can keep pending at once, counted
// when playback is prepared so that the timed-event pool holds them all
// before the clock thread needs one.
#pragma once
#include <cstdint>
#include <vector>

#include "model/section.h"

class NoteOffTally {
 public:
  // Adds the most notes the track sounds at once: over its event list, with
  // each note stretched back by its playback quantum (a quantised note may
  // start early), doubled for a looping track (the notes of one pass still
  // sound when the next begins), times the destinations a note goes to.
  void AddTrack(const Track* track);
  int64_t Total() const { return total_; }

 private:
  std::vector<int64_t> ends_;  // due ticks of the notes sounding, a min-heap
  int64_t total_ = 0;
};
