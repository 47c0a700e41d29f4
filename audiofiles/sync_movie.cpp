#include "audiofiles/sync_movie.h"

#include <cmath>
#include <memory>

#include "midi/clock/transport_state.h"
#include "model/tempo_samples.h"
#include "platform/files.h"
#include "platform/movie_picture.h"

namespace {

struct SyncMovie {
  MoviePicture picture;
  int64_t time = -1;      // movie time of the place shown or remembered; -1 none yet
  int64_t duration = 0;   // movie time; 0 when the file does not state it
  int32_t lastTick = -1;  // the song position it last followed
};

std::unique_ptr<SyncMovie> gSyncMovie;

}  // namespace

OSErr OpenSyncMovieFile(const FileSpec* spec) {
  DetachSyncMovie();
  auto movie = std::make_unique<SyncMovie>();
  if (OSErr status = movie->picture.Open(SpecPath(spec).c_str()); status != noErr) return status;
  movie->duration = std::llround(movie->picture.Duration() * kMovieTimeScale);
  gSyncMovie = std::move(movie);
  return noErr;
}

void DetachSyncMovie() { gSyncMovie.reset(); }

bool HasSyncMovie() { return gSyncMovie != nullptr; }

int32_t MovieGoToPosition(const PositionRecord& position) {
  if (!gSyncMovie) return kErrParam;
  PositionRecord record = position;
  RescalePositionForRate(&record, record.tick, float(kMovieTimeScale));
  const int64_t time = record.sample;
  SyncMovie& movie = *gSyncMovie;
  if (movie.duration > 0 && time >= movie.duration) {
    movie.time = time;
    return kMoviePastItsEnd;
  }
  if (OSErr status = movie.picture.ShowAt(double(time) / kMovieTimeScale); status != noErr) return status;
  movie.time = time;
  return kMovieShown;
}

void FollowSongWithSyncMovie() {
  if (!gSyncMovie) return;
  const PositionRecord position = gSongPosition;
  if (position.tick == gSyncMovie->lastTick) return;
  gSyncMovie->lastTick = position.tick;
  // Position records carry no rate of their own here: the tick decides.
  PositionRecord byTick{position.tick, 0, 0.0f};
  MovieGoToPosition(byTick);
}

int64_t SyncMovieTime() { return gSyncMovie ? gSyncMovie->time : -1; }
int64_t SyncMovieFrameNumber() { return gSyncMovie ? gSyncMovie->picture.FrameNumber() : -1; }
int32_t SyncMovieWidth() { return gSyncMovie ? gSyncMovie->picture.Width() : 0; }

const std::vector<uint32_t>& SyncMoviePixels() {
  static const std::vector<uint32_t> none;
  return gSyncMovie ? gSyncMovie->picture.Pixels() : none;
}

int64_t SyncMovieFramesDecoded() { return gSyncMovie ? gSyncMovie->picture.FramesDecoded() : 0; }
