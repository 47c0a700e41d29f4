/*
 * Keeps a file's header and its samples in agreement. Begin empties the file and writes a header
 * for 0 bytes, Write appends at the current position, and Finish overwrites the header with the
 * counted size. The calls must come in that order with no seek in between, because Write does not
 * position the file itself.
 */
#include "audiofiles/decoded_output.h"

#include "audiofiles/audio_headers.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "platform/status.h"

namespace {

// The largest data size a WAVE header's 32-bit field holds.
constexpr int64_t kLargestWaveData = 0xFFFFFFFFll;

OSErr WriteHeaderAtStart(NativeFile file, OSType fileType, const DecodedFormat& format, int64_t bytes) {
  if (OSErr status = SeekFile(file, kSeekFromStart, 0); status != noErr) return status;
  if (fileType == kFileTypeWave) {
    // A size past the 32-bit field is capped instead of wrapping: 5,000,000,000 bytes are declared
    // as 4,294,967,295.
    return WriteAudioFileHeader(file, format.channels, format.rate, format.bits, format.code,
                                uint32_t(bytes < kLargestWaveData ? bytes : kLargestWaveData), fileType);
  }
  return WriteHeaderByType(fileType, format.channels, file, format.rate, format.bits, format.code, bytes);
}

}  // namespace

DecodedOutput::~DecodedOutput() {
  // A Begin that failed before its window opened leaves nothing to close here.
  if (progressShown_) gUserInterface.EndProgress();
}

OSErr DecodedOutput::Begin(const DecodedFormat& format, int16_t message, int64_t expectedBytes) {
  format_ = format;
  written_ = 0;
  if (OSErr status = SetFileLength(file_, 0); status != noErr) return status;
  if (OSErr status = WriteHeaderAtStart(file_, fileType_, format_, 0); status != noErr) return status;
  gUserInterface.BeginProgressDefault(message, 0, expectedBytes, 0);
  progressShown_ = true;
  return noErr;
}

OSErr DecodedOutput::Write(const void* bytes, int32_t count) {
  int32_t done = count;
  const OSErr status = WriteFileBytes(file_, &done, bytes);
  if (status != noErr) return status;
  if (done != count) return kErrDiskFull;
  written_ += count;
  if (gUserInterface.UpdateProgress(written_) != noErr) return kErrUserCanceled;
  return noErr;
}

OSErr DecodedOutput::Finish() {
  const OSErr status = WriteHeaderAtStart(file_, fileType_, format_, written_);
  if (status != noErr) return status;
  return SeekFile(file_, kSeekFromEnd, 0);
}
