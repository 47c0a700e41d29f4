// OpenAudioForRead over arbitrary bytes: whatever it accepts must be a
// format the sample layer reads, at a rate the program plays, with
// every frame it reports whole inside the file; the AIFF reader's metadata
// strings stay within their 63 characters and the WAVE walk within the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/sample_formats.h"
#include "fuzz/fuzz_target.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

KESTEL_FUZZ_TARGET(audio_file_open_fuzz) {
  const int fd = memfd_create("audio", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) == ssize_t(size)) {
    SoundDescription description{};
    int64_t frames = -1, dataOffset = -1;
    float rate = -1;
    if (OpenAudioForRead(fd, &description, &frames, &dataOffset, &rate) == noErr) {
      Check(description.channels >= 1 && description.channels <= 2);
      Check(description.bits >= 1 && description.bits <= 32);
      Check(GetSampleFormatClass(description.code, description.bits) != kClassUnreadable);
      Check(rate >= kLowestFileRate && rate <= kHighestFileRate);
      const int64_t frameBytes = int64_t(description.channels) * ((description.bits + 7) / 8);
      Check(frames >= 0 && dataOffset >= 0 && dataOffset + frames * frameBytes <= int64_t(size));
    } else {
      Check(frames == 0);
    }
    AudioFileMetadata metadata;
    ReadAiffChunks(&description, fd, &frames, &dataOffset, &rate, &metadata);
    Check(metadata.title[0] <= 63 && metadata.artist[0] <= 63 && metadata.album[0] <= 63);
    int64_t dataBytes = 0;
    uint8_t formatCopy[18];
    if (ParseWaveChunks(&dataOffset, &dataBytes, &rate, fd, &description, formatCopy) == noErr)
      Check(dataOffset >= 0 && dataBytes >= 0 && dataOffset + dataBytes <= int64_t(size));
  }
  close(fd);
  return 0;
}
