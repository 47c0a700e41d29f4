// What play synced to a movie asks of the movie code: whether a movie the
// song follows is open, and where it is. The movie code fills the record at
// start-up; until then the defaults answer (see midi/standin_audiofiles.cpp).
// The MIDI clock thread calls both entries: they never allocate or wait.
#pragma once
#include <cstdint>

struct MovieClockHooks {
  bool (*SyncMovieOpen)();
  // The sync movie's time in milliseconds, 16.16.
  int64_t (*SyncMovieTime)();
};
extern MovieClockHooks gMovieClock;
