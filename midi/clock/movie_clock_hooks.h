// What play synced to a movie asks of the movie code: whether a movie the
// song follows is open and where it is (the MIDI clock thread calls these
// two: they never allocate or wait), and, from the user-interface thread as
// play starts and ends, taking it to the start, starting and stopping its
// clock and setting the part of it a cue plays. The movie code fills the
// record at start-up; until then the defaults answer (see
// midi/standin_audiofiles.cpp).
#pragma once
#include <cstdint>

struct MovieClockHooks {
  bool (*SyncMovieOpen)();
  // The sync movie's time in milliseconds, 16.16.
  int64_t (*SyncMovieTime)();
  // Takes the movie to the tick's time: 0 when it went there.
  int32_t (*MovieGoToTick)(int32_t tick);
  // Starts the movie's time running from where it is, after a lead-in of
  // the count-in's length (milliseconds, 32.32) through which the picture
  // waits at the start and the time the song follows runs toward it; and
  // stops it there.
  void (*StartSyncMovie)(int64_t leadIn);
  void (*StopSyncMovie)();
  // With active set, a running cue or recording cycle plays the movie's
  // part between the cue's ends, over and over; otherwise the whole movie.
  void (*SetMovieCueSegment)(bool active);
};
extern MovieClockHooks gMovieClock;
