// STAND-IN(audiofiles): no movie can be opened for the song to follow until
// the movie code fills gMovieClock at start-up, so play synced to a movie
// follows no position.
#include "midi/movie_clock_hooks.h"

namespace {

bool SyncMovieOpenStandIn() { return false; }
int64_t SyncMovieTimeStandIn() { return 0; }

}  // namespace

MovieClockHooks gMovieClock = {SyncMovieOpenStandIn, SyncMovieTimeStandIn};
