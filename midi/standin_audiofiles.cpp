// STAND-IN(audiofiles): no movie can be opened for the song to follow until
// the movie code fills gMovieClock at start-up, so play synced to a movie
// follows no position and no movie starts or stops with play.
#include "core/hook_slots.h"
#include "midi/clock/movie_clock_hooks.h"

namespace {

bool SyncMovieOpenStandIn() { return false; }
int64_t SyncMovieTimeStandIn() { return 0; }
int32_t MovieGoToTickStandIn(int32_t) { return -1; }
void StartSyncMovieStandIn(int64_t) {}
void StopSyncMovieStandIn() {}
void SetMovieCueSegmentStandIn(bool) {}

constexpr auto kMovieClockSlots = [](auto&& slot) {
  slot("SyncMovieOpen", &MovieClockHooks::SyncMovieOpen, SyncMovieOpenStandIn);
  slot("SyncMovieTime", &MovieClockHooks::SyncMovieTime, SyncMovieTimeStandIn);
  slot("MovieGoToTick", &MovieClockHooks::MovieGoToTick, MovieGoToTickStandIn);
  slot("StartSyncMovie", &MovieClockHooks::StartSyncMovie, StartSyncMovieStandIn);
  slot("StopSyncMovie", &MovieClockHooks::StopSyncMovie, StopSyncMovieStandIn);
  slot("SetMovieCueSegment", &MovieClockHooks::SetMovieCueSegment, SetMovieCueSegmentStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(MovieClockHooks, gMovieClock, kMovieClockSlots);
