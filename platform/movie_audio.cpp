/*
 * Delivers a movie's first sound track as packed linear PCM through a handle that is begun,
 * optionally configured, filled from repeatedly and then ended. The handle pairs the movie with a
 * reader of its own, opened on the track's stream, and that reader holds the position and output
 * rate which the property calls and the fill share. Setting a property and filling both hold the
 * movie's lock, so a seek or format change never lands in the middle of a read. Positions count
 * frames at the reader's current output rate, so they are rescaled when that rate changes.
 */
#include "platform/movie_audio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media_reader.h"
#include "platform/movie_record.h"
#include "platform/movie_layer.h"

// FFmpeg's libraries are opened when the first media file is read, so a
// start that opens no movie pays nothing for them, and a machine without
// them still runs: each movie or compressed file then says its converter is
// missing. Nothing is left to start or stop here.
OSErr TbMovieLayerInit() { return noErr; }
void TbMovieLayerTerm() {}

// The movie is borrowed and must outlive the extraction; the reader belongs to it and goes with
// it.
struct TbMovieAudioExtraction {
  TbMovie* movie = nullptr;
  MediaSoundReader reader;
  // Remembers the sample format last asked for, so that the description read back matches it.
  bool floatSamples = false;
};

int32_t TbMovieSoundRate(const TbMovie* movie) { return movie != nullptr ? movie->rate : 0; }
int16_t TbMovieSoundChannels(const TbMovie* movie) { return movie != nullptr ? movie->channels : 0; }
int64_t TbMovieSoundFrames(const TbMovie* movie) { return movie != nullptr ? movie->statedFrames : 0; }

// `*extraction` is cleared first and set only on success, so every failure leaves it null. Until
// then the unique_ptr owns the object, and an early return frees it.
OSErr TbMovieAudioExtractBegin(TbMovie* movie, uint32_t, TbMovieAudioExtraction** extraction) {
  *extraction = nullptr;
  if (movie == nullptr) return kErrParam;
  auto made = std::make_unique<TbMovieAudioExtraction>();
  made->movie = movie;
  // The movie's mixed sound is its first sound track's.
  const TbTrack* sound = TbMovieTrackByType(movie, 1, kMediaTypeSound, kTrackByMediaType);
  if (sound == nullptr) return kErrMovieNoSoundTrack;
  if (OSErr status = made->reader.Open(movie->path.c_str(), sound->stream); status != noErr) return status;
  *extraction = made.release();
  return noErr;
}

namespace {

constexpr uint32_t kFloatSampleBits = 32;
constexpr uint32_t kIntegerSampleBits = 16;

}  // namespace

// Uncompressed sound has one frame per packet, so the same byte count serves for both: 16-bit
// stereo gives 16 / 8 * 2 = 4 bytes, float stereo 8.
TbAudioStreamDescription TbLinearPcmDescription(double rate, uint32_t channels, bool floatSamples) {
  const uint32_t bits = floatSamples ? kFloatSampleBits : kIntegerSampleBits;
  const uint32_t frameBytes = bits / 8 * channels;
  const uint32_t flags = kAudioFormatFlagPacked | (floatSamples ? kAudioFormatFlagFloat : kAudioFormatFlagSignedInteger);
  return TbAudioStreamDescription{rate, kAudioFormatLinearPcm, flags, frameBytes, 1, frameBytes, channels, bits, 0};
}

OSErr TbMovieAudioExtractPropertyGet(TbMovieAudioExtraction* extraction, OSType propertyClass, OSType id,
                                     uint32_t size, void* data, uint32_t* used) {
  if (extraction == nullptr || data == nullptr) return kErrParam;
  if (propertyClass == kExtractionAudioClass && id == kExtractionDescription &&
      size >= sizeof(TbAudioStreamDescription)) {
    // The movie's own sound: its rate and channels (one or two, as the
    // reader mixes more down), in the sample format it decodes to.
    *static_cast<TbAudioStreamDescription*>(data) =
        TbLinearPcmDescription(extraction->movie->rate, uint32_t(extraction->movie->channels), extraction->floatSamples);
    if (used != nullptr) *used = sizeof(TbAudioStreamDescription);
    return noErr;
  }
  // The time is a frame count over the output rate: 22050 at 44100 reads as half a second.
  if (propertyClass == kExtractionMovieClass && id == kExtractionTime && size >= sizeof(TbMovieTime)) {
    *static_cast<TbMovieTime*>(data) = TbMovieTime{extraction->reader.Position(), extraction->reader.OutputRate(), 0};
    if (used != nullptr) *used = sizeof(TbMovieTime);
    return noErr;
  }
  return kErrParam;
}

OSErr TbMovieAudioExtractPropertySet(TbMovieAudioExtraction* extraction, OSType propertyClass, OSType id,
                                     uint32_t size, const void* data) {
  if (extraction == nullptr || data == nullptr) return kErrParam;
  std::lock_guard<std::mutex> hold(extraction->movie->lock);
  if (propertyClass == kExtractionAudioClass && id == kExtractionDescription &&
      size >= sizeof(TbAudioStreamDescription)) {
    const auto* wanted = static_cast<const TbAudioStreamDescription*>(data);
    const bool floatSamples = (wanted->formatFlags & kAudioFormatFlagFloat) != 0;
    // The reader gives the movie's own channels, packed: 16-bit integers or
    // 32-bit floats at any whole rate.
    if (wanted->formatId != kAudioFormatLinearPcm || wanted->channelsPerFrame != uint32_t(extraction->movie->channels) ||
        wanted->bitsPerChannel != (floatSamples ? kFloatSampleBits : kIntegerSampleBits) || !(wanted->sampleRate >= 1.0) ||
        wanted->sampleRate != std::floor(wanted->sampleRate) || wanted->sampleRate > double(INT32_MAX)) {
      // A NaN rate ends here too, because the test is written as !(rate >= 1.0). The upper bound
      // keeps the int32_t cast below in range.
      return kErrParam;
    }
    // Position and rate are both taken before SetOutput, since the rescaling below needs the old
    // pair.
    const int64_t at = extraction->reader.Position();
    const int32_t oldRate = extraction->reader.OutputRate();
    extraction->floatSamples = floatSamples;
    if (OSErr status = extraction->reader.SetOutput(int32_t(wanted->sampleRate), floatSamples); status != noErr) {
      return status;
    }
    // The place stays where it was, now counted at the new rate.
    if (at == 0) return noErr;
    // Frame 88200 at 44100 becomes 96000 at 48000, still two seconds in.
    return extraction->reader.Seek(int64_t(std::llround(double(at) * wanted->sampleRate / double(oldRate))));
  }
  if (propertyClass == kExtractionMovieClass && id == kExtractionTime && size >= sizeof(TbMovieTime)) {
    const auto* time = static_cast<const TbMovieTime*>(data);
    // Refusing a zero scale also keeps the division below defined.
    if (time->scale <= 0 || time->value < 0) return kErrParam;
    const double seconds = double(time->value) / double(time->scale);
    // A value of 3 at scale 2 is 1.5 seconds, which at 44100 seeks to frame 66150.
    return extraction->reader.Seek(int64_t(std::llround(seconds * double(extraction->reader.OutputRate()))));
  }
  return kErrParam;
}

// `*frames` carries the request in and the count delivered out. The list must hold exactly one
// buffer, which receives all channels together.
OSErr TbMovieAudioExtractFill(TbMovieAudioExtraction* extraction, uint32_t* frames, TbAudioBufferList* list,
                              uint32_t* flags) {
  *flags = 0;
  if (extraction == nullptr || list == nullptr || list->count != 1 || list->buffers[0].data == nullptr) {
    *frames = 0;
    return kErrParam;
  }
  const uint32_t frameBytes = uint32_t(extraction->reader.OutputFrameBytes());
  // Only whole frames fit: 10 bytes at 4 bytes a frame leave room for 2.
  const uint32_t room = frameBytes > 0 ? list->buffers[0].byteSize / frameBytes : 0;
  // Capped at INT32_MAX so that a huge request cannot turn negative in the cast.
  const int32_t wanted = int32_t(std::min<uint32_t>({*frames, room, uint32_t(INT32_MAX)}));
  int32_t produced = 0;
  OSErr status;
  {
    std::lock_guard<std::mutex> hold(extraction->movie->lock);
    status = extraction->reader.ReadFrames(list->buffers[0].data, wanted, &produced);
  }
  *frames = uint32_t(produced);
  // A short read without an error marks the end, and the frames delivered with it are still valid.
  if (status == noErr && produced < wanted) *flags |= kExtractionComplete;
  return status;
}

// Frees what Begin released to the caller; null is harmless, and the movie itself stays open.
OSErr TbMovieAudioExtractEnd(TbMovieAudioExtraction* extraction) {
  delete extraction;
  return noErr;
}
