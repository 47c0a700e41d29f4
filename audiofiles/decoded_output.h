// Writing decoded samples into an audio file of the program's own kinds: a
// header with no data first, then the samples block by block while the
// progress window counts them, then the header again with the bytes
// written. Every write is checked: a short write stops the decode with its
// status, so no caller ever takes a cut-off file for a whole one. User-
// interface thread only.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

// The layout of the samples a decoder delivers.
struct DecodedFormat {
  int16_t channels;
  double rate;
  int16_t bits;
  OSType code;  // the sample-format code the header declares
};

class DecodedOutput {
 public:
  // Writes into `file` (positioned anywhere) a header of `fileType`
  // ('WAVE', 'AIFF' or 'caff').
  DecodedOutput(NativeFile file, OSType fileType) : file_(file), fileType_(fileType) {}
  DecodedOutput(const DecodedOutput&) = delete;
  DecodedOutput& operator=(const DecodedOutput&) = delete;
  ~DecodedOutput();

  // The provisional header at the start of the file, and the progress
  // window with `message` (an entry of the "Progress" list) counting up to
  // `expectedBytes` (0 when not known).
  OSErr Begin(const DecodedFormat& format, int16_t message, int64_t expectedBytes);
  // Appends the bytes and advances the progress: the write's status (fewer
  // bytes than asked: kErrDiskFull), or kErrUserCanceled when the user
  // stopped the progress window.
  OSErr Write(const void* bytes, int32_t count);
  // The header again with the bytes written.
  OSErr Finish();

  int64_t BytesWritten() const { return written_; }

 private:
  NativeFile file_;
  OSType fileType_;
  DecodedFormat format_ = {};
  int64_t written_ = 0;
  bool progressShown_ = false;
};
