/*
 * Opens an audio file, keeps its format and data offset, and hands out its frames as the bytes
 * stored there, to be decoded with the layout. Open must have succeeded before ReadFrames, which
 * takes its frame size and bounds from it.
 */
#include "audiofiles/plain_source.h"

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/sample_formats.h"
#include "docs/file_layer.h"
#include "platform/status.h"

PlainSource::~PlainSource() {
  if (file_ != kNoNativeFile) CloseFile(file_);
}

OSErr PlainSource::Open(const FileSpec* spec) {
  if (OSErr status = OpenFileSpec(spec, kOpenRead, &file_); status != noErr) return status;
  // On a failure from here on the file stays open until the destructor closes it.
  if (OSErr status = OpenAudioForRead(file_, &format_, &frames_, &dataOffset_, &rate_); status != noErr) {
    return status;
  }
  const int16_t formatClass = GetSampleFormatClass(format_.code, format_.bits);
  if (formatClass == kClassUnreadable) return kErrAudioCompressed;
  layout_ = PlainLayoutOf(format_, formatClass);
  return noErr;
}

OSErr PlainSource::ReadFrames(int64_t first, int32_t count, uint8_t* into, int32_t* got) const {
  *got = 0;
  if (first >= frames_) return noErr;
  // Compared in 64 bits, so the rest is narrowed only when it is known to be smaller than count.
  if (int64_t(count) > frames_ - first) count = int32_t(frames_ - first);
  const int32_t frameBytes = layout_.BytesPerFrame();
  int32_t bytes = count * frameBytes;
  const OSErr status = ReadFileAtLocked(file_, dataOffset_ + first * frameBytes, &bytes, into);
  *got = bytes / frameBytes;
  // The readers bound the frames by the file's size; a file that shrank
  // since is cut short, not silence.
  return status == kErrEndOfFile ? kErrAudioStreamDamaged : status;
}
