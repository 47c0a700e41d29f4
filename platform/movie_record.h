// The movie record the platform's movie services share: a media file FFmpeg
// reads, seen as a movie of tracks, one per stream. Included by the movie
// services' own files alone; everything else holds TbMovie, TbTrack and
// TbMedia as opaque pointers.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media_reader.h"
#include "platform/types.h"

struct TbMovie;
struct TbTrack;

// A track's media: its samples and their time scale (units per second).
// For sound, one sample is one frame of 16-bit little-endian samples.
struct TbMedia {
  TbTrack* track = nullptr;
  int32_t timeScale = 0;
  int64_t sampleCount = 0;
  int32_t rate = 0;      // sound: frames per second
  int16_t channels = 0;  // sound: one or two, as the reader gives them
  // The sound's decoder, made at the first sample fetched.
  std::unique_ptr<MediaSoundReader> reader;
};

struct TbTrack {
  TbMovie* movie = nullptr;
  int32_t stream = -1;  // FFmpeg's stream index in the media file
  OSType mediaType = 0;
  OSType handler = 0;   // 'MPEG' for the streams of an MPEG system file
  bool enabled = true;
  double seconds = 0.0;
  TbMedia media;
};

struct TbMovie {
  std::string path;  // the media file (a reference's target, not the reference)
  int32_t timeScale = 0;
  // The first sound track's rate, channels and stated frames (0 without one),
  // as the audio extraction gives them.
  int32_t rate = 0;
  int16_t channels = 0;
  int64_t statedFrames = 0;
  intptr_t progressReference = 0;
  std::vector<std::unique_ptr<TbTrack>> tracks;
  // What the movie's extractions ask of the decoders, one at a time.
  std::mutex lock;
};
