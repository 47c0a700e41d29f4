// The files a movie refers to, as the audio file table registers them, and
// what the table asks of the platform's movie services. A movie is named by
// its 64-bit value (0: none), as an entry's owner names it.
#pragma once
#include <cstdint>

#include "platform/types.h"

// What ForEachMovieDataRefAlias hands each callback: the caller's value,
// the track's media, the resolved file, the data reference's attribute bit
// 0, and a result that stops the walk when not 0.
struct MovieRefContext {
  void* value;
  int64_t media;
  FileSpec spec;
  uint8_t attributeBit0;
  OSErr result;
};
using MovieRefCallback = void (*)(MovieRefContext* context);

// Calls `callback` for every file that the enabled visual tracks of the
// movie refer to through an alias; visual tracks of no duration are removed
// from the movie on the way. The last result.
OSErr ForEachMovieDataRefAlias(MovieRefContext* context, int64_t movie, MovieRefCallback callback);
// A new block holding the sample description of the movie's first enabled
// sound track, or 0 when it has none.
Handle GetMovieSoundDescription(int64_t movie);
