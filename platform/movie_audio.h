// The movie services' sound: a media file opened as a movie (every format
// FFmpeg reads, compressed audio files as much as the sound of movies) and
// the extraction of its mixed sound, decoded and converted to the rate and
// sample format its user asks for, from any place in it. One extraction is
// used by one thread at a time; the movie's lock serialises what its
// extractions and its picture ask of the decoders.
#pragma once
#include <cstdint>

#include "platform/movie_files.h"
#include "platform/types.h"

struct TbMovieAudioExtraction;

// The movie's sound as the extraction gives it at first (its first sound
// track): its rate and its channels (one or two); 0 without sound.
int32_t TbMovieSoundRate(const TbMovie* movie);
int16_t TbMovieSoundChannels(const TbMovie* movie);
// The sound's frames at its own rate as the file states them; 0 when it
// does not.
int64_t TbMovieSoundFrames(const TbMovie* movie);

// The stream description of the movie's sound and of what a fill gives:
// packed interleaved samples, one frame per packet.
struct TbAudioStreamDescription {
  double sampleRate;
  uint32_t formatId;  // kAudioFormatLinearPcm
  uint32_t formatFlags;
  uint32_t bytesPerPacket;
  uint32_t framesPerPacket;
  uint32_t bytesPerFrame;
  uint32_t channelsPerFrame;
  uint32_t bitsPerChannel;
  uint32_t reserved;
};
static_assert(sizeof(TbAudioStreamDescription) == 40, "the platform's audio stream description is 40 bytes");
constexpr uint32_t kAudioFormatLinearPcm = FourCC("lpcm");
constexpr uint32_t kAudioFormatFlagFloat = 1;
constexpr uint32_t kAudioFormatFlagSignedInteger = 4;
constexpr uint32_t kAudioFormatFlagPacked = 8;

// Packed interleaved samples at the rate: 32-bit floats or 16-bit integers.
TbAudioStreamDescription TbLinearPcmDescription(double rate, uint32_t channels, bool floatSamples);

// A place in a movie: the time in units of `scale` per second.
struct TbMovieTime {
  int64_t value;
  int32_t scale;
  int32_t reserved;
};
static_assert(sizeof(TbMovieTime) == 16, "a movie time record is 16 bytes");

// The buffers a fill writes into: one interleaved buffer here.
struct TbAudioBuffer {
  uint32_t channels;
  uint32_t byteSize;
  void* data;
};
struct TbAudioBufferList {
  uint32_t count;
  TbAudioBuffer buffers[1];
};

// Property classes and ids: the extraction's place ('xmov' 'time', a
// TbMovieTime) and the sound's description ('xaud' 'asbd', read: the
// movie's own; set: what the fills give).
constexpr OSType kExtractionMovieClass = FourCC("xmov");
constexpr OSType kExtractionAudioClass = FourCC("xaud");
constexpr OSType kExtractionTime = FourCC("time");
constexpr OSType kExtractionDescription = FourCC("asbd");
// A fill's flag: the sound has ended.
constexpr uint32_t kExtractionComplete = 1;

OSErr TbMovieAudioExtractBegin(TbMovie* movie, uint32_t flags, TbMovieAudioExtraction** extraction);
OSErr TbMovieAudioExtractPropertyGet(TbMovieAudioExtraction* extraction, OSType propertyClass, OSType id,
                                     uint32_t size, void* data, uint32_t* used);
OSErr TbMovieAudioExtractPropertySet(TbMovieAudioExtraction* extraction, OSType propertyClass, OSType id,
                                     uint32_t size, const void* data);
// Fills the list's buffer with up to *frames frames; *frames becomes the
// frames given, and flags take kExtractionComplete once the sound ended.
OSErr TbMovieAudioExtractFill(TbMovieAudioExtraction* extraction, uint32_t* frames, TbAudioBufferList* list,
                              uint32_t* flags);
OSErr TbMovieAudioExtractEnd(TbMovieAudioExtraction* extraction);
