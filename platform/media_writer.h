// A QuickTime movie holding one sound track, written through FFmpeg: what
// the movie services make when a sound is saved as a QuickTime movie. The
// samples are 16-bit big-endian integers, as a QuickTime sound track keeps
// them uncompressed ('twos'), interleaved, one or two channels. One writer
// per file, on one thread.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/status.h"

class QuickTimeSoundWriter {
 public:
  QuickTimeSoundWriter();
  QuickTimeSoundWriter(const QuickTimeSoundWriter&) = delete;
  QuickTimeSoundWriter& operator=(const QuickTimeSoundWriter&) = delete;
  // A writer not finished closes its file as it stands: its caller removes
  // what it does not keep.
  ~QuickTimeSoundWriter();

  // Creates (or empties) the file: kMsgNoConverter when FFmpeg's libraries
  // or its QuickTime muxer are missing, kErrParam for a rate that is not
  // above 0 or other than one or two channels, kErrIo when the file cannot
  // be written.
  OSErr Open(const char* path, int32_t rate, int16_t channels);
  // Appends whole frames of 16-bit big-endian samples; kErrIo when the
  // file does not take them.
  OSErr Write(const void* samples, int32_t frames);
  // Writes the movie's index and closes the file; kErrIo when either
  // fails, so a file cut short is never taken as complete.
  OSErr Finish();

 private:
  struct Muxer;
  std::unique_ptr<Muxer> muxer_;
};
