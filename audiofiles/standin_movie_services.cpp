// The stand-ins in audiofiles/ for the movie services; each part says what
// it answers until then.
#include "audiofiles/movie_references.h"

// STAND-IN(movies): the movie services are not started, so no movie is
// ever open: a movie has no visual track to walk, no sound description,
// and the time scale of a second.
OSErr ForEachMovieDataRefAlias(MovieRefContext* context, int64_t, MovieRefCallback) {
  context->result = noErr;
  return noErr;
}

Handle GetMovieSoundDescription(int64_t) { return 0; }

int32_t TbMovieTimeScale(int64_t) { return 1; }
