// STAND-IN(audiofiles): no movie can be opened for the song to follow until
// the movie code fills gMovieClock at start-up, so play synced to a movie
// follows no position.
#include "core/hook_slots.h"
#include "midi/clock/movie_clock_hooks.h"

namespace {

bool SyncMovieOpenStandIn() { return false; }
int64_t SyncMovieTimeStandIn() { return 0; }

constexpr auto kMovieClockSlots = [](auto&& slot) {
  slot("SyncMovieOpen", &MovieClockHooks::SyncMovieOpen, SyncMovieOpenStandIn);
  slot("SyncMovieTime", &MovieClockHooks::SyncMovieTime, SyncMovieTimeStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(MovieClockHooks, gMovieClock, kMovieClockSlots);
