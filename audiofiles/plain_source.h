// An audio file of the program's own kinds read as plain samples, from its
// first frame on: the source of conversions and of the encoders of
// compressed formats. User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/plain_samples.h"
#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/types.h"

class PlainSource {
 public:
  PlainSource() = default;
  PlainSource(const PlainSource&) = delete;
  PlainSource& operator=(const PlainSource&) = delete;
  ~PlainSource();

  // Opens the file and learns its format: OpenAudioForRead's status, and
  // kErrAudioCompressed for samples that are not plain.
  OSErr Open(const FileSpec* spec);
  // Up to `count` frames from frame `first` into `into`; *got the frames
  // read (fewer only at the end of the data).
  OSErr ReadFrames(int64_t first, int32_t count, uint8_t* into, int32_t* got) const;

  const SoundDescription& Format() const { return format_; }
  const PlainLayout& Layout() const { return layout_; }
  int64_t Frames() const { return frames_; }
  float Rate() const { return rate_; }

 private:
  NativeFile file_ = kNoNativeFile;
  SoundDescription format_ = {};
  PlainLayout layout_ = {};
  int64_t frames_ = 0;
  int64_t dataOffset_ = 0;
  float rate_ = 0;
};
