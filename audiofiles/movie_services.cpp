// What the audio file table asks of the platform's movie services. A movie
// is named by the value of its TbMovie pointer (0: none).
#include <cstring>

#include "audiofiles/movie_references.h"
#include "model/audio_records.h"
#include "platform/memory.h"
#include "platform/movie_audio.h"

namespace {

constexpr uint32_t kDecodedSampleCode = FourCC("sowt");
constexpr int16_t kDecodedBits = 16;
constexpr int kFixedPointShift = 16;

const TbMovie* MovieOf(int64_t movie) { return reinterpret_cast<const TbMovie*>(static_cast<intptr_t>(movie)); }

}  // namespace

// The movies FFmpeg reads hold their media themselves: no visual track
// refers to another file through an alias, so the walk finds none.
OSErr ForEachMovieDataRefAlias(MovieRefContext* context, int64_t, MovieRefCallback) {
  context->result = noErr;
  return noErr;
}

Handle GetMovieSoundDescription(int64_t movie) {
  const TbMovie* found = MovieOf(movie);
  if (found == nullptr || TbMovieSoundChannels(found) <= 0) return 0;
  const Handle block = TbHandleNewZeroed(int32_t(sizeof(SoundDescription)));
  if (block == 0) return 0;
  SoundDescription description{};
  description.code = kDecodedSampleCode;
  description.channels = TbMovieSoundChannels(found);
  description.bits = kDecodedBits;
  description.rateFixed = uint32_t(TbMovieSoundRate(found)) << kFixedPointShift;
  std::memcpy(TbHandleDeref(block), &description, sizeof(description));
  return block;
}

int32_t TbMovieTimeScale(int64_t) { return kMovieTimeScale; }
