// The movie the song is accompanied by: opened beside the song (its sound
// comes in as audio tracks), its picture follows the song's position, the
// frame shown being the frame of the song's time. Headless, the frames are
// decoded and counted, never shown. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "audiofiles/movie_references.h"
#include "model/position_record.h"
#include "platform/types.h"

// MovieGoToPosition's results besides a failure's status.
constexpr int32_t kMovieShown = 0;
constexpr int32_t kMoviePastItsEnd = 1;

// Opens the file's picture as the song's movie, in place of any other:
// kMsgMovieNothingUsable for a file without a picture (no movie is then
// kept), the picture decoder's status.
OSErr OpenSyncMovieFile(const FileSpec* spec);
// Lets go of the song's movie.
void DetachSyncMovie();
bool HasSyncMovie();

// Takes the movie to the song position (converted to movie time through
// the tempo map): the frame of that time is decoded and becomes the one
// shown. A time past the movie's end is only remembered as its time
// (kMoviePastItsEnd); a frame that does not decode gives its status.
int32_t MovieGoToPosition(const PositionRecord& position);
// The movie follows the song: at its current position, when it moved.
void FollowSongWithSyncMovie();

// The movie's time (kMovieTimeScale units), the shown frame's number from
// the movie's start and its pixels (0x00RRGGBB, row by row, of the movie's
// width), and the frames decoded since it was opened.
int64_t SyncMovieTime();
int64_t SyncMovieFrameNumber();
int32_t SyncMovieWidth();
const std::vector<uint32_t>& SyncMoviePixels();
int64_t SyncMovieFramesDecoded();
