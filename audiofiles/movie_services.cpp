// What the audio file table asks of the platform's movie services. A movie
// is named by the value of its TbMovie pointer (0: none).
#include "audiofiles/movie_references.h"
#include "platform/memory.h"
#include "platform/movie_files.h"

namespace {

TbMovie* MovieOf(int64_t movie) { return reinterpret_cast<TbMovie*>(static_cast<intptr_t>(movie)); }

}  // namespace

// The tracks of the movies here hold their media themselves, or name it by
// path in a movie reference: none refers to another file through an alias,
// so no callback is called. Picture tracks of no length are taken out.
OSErr ForEachMovieDataRefAlias(MovieRefContext* context, int64_t movie, MovieRefCallback) {
  context->result = noErr;
  TbMovie* found = MovieOf(movie);
  for (int32_t n = 1;;) {
    TbTrack* track = TbMovieTrackByType(found, n, kCharacteristicVisual, kTrackByCharacteristic | kTrackEnabledOnly);
    if (track == nullptr) break;
    if (TbTrackDuration(track) < 1) {
      TbMovieTrackDispose(track);
      continue;
    }
    ++n;
  }
  return context->result;
}

Handle GetMovieSoundDescription(int64_t movie) {
  TbTrack* sound = TbMovieTrackByType(MovieOf(movie), 1, kMediaTypeSound, kTrackByMediaType | kTrackEnabledOnly);
  if (sound == nullptr) return 0;
  const Handle block = TbHandleNew(0);
  if (block == 0) return 0;
  if (TbMediaSampleDescriptionGet(TbTrackMediaGet(sound), 1, block) != noErr) {
    TbHandleDispose(block);
    return 0;
  }
  return block;
}
