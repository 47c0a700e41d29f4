// The metronome's click-file reader over arbitrary bytes: whatever header
// it accepts must describe sample data inside the file, and reading and
// converting that data must stay within its buffers at any host rate.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "metronome/click_file.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

KESTEL_FUZZ_TARGET(click_file_fuzz) {
  const int fd = memfd_create("click", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) == ssize_t(size) && lseek(fd, 0, SEEK_SET) == 0) {
    AiffHeader header;
    if (ParseAiffHeader(fd, &header) == noErr) {
      const int64_t bytes = int64_t(header.channels) * ((header.bitsPerSample + 7) / 8) * header.frames;
      Check(header.dataOffset >= 0 && header.dataOffset + bytes <= int64_t(size));
      std::vector<int16_t> frames;
      if (ReadClickFrames(fd, header, &frames) == noErr) {
        Check(frames.size() == header.frames);
        // The host's rate from the input's last byte: from far below to far
        // above the file's.
        const double hostRate = 1000.0 * (1 + (size > 0 ? data[size - 1] : 0));
        std::vector<float> converted;
        if (ConvertClickSamples(frames, header.sampleRate, hostRate, &converted) == noErr)
          Check(!converted.empty() && int64_t(converted.size()) <= kMaxClickFrames);
      }
    }
  }
  close(fd);
  return 0;
}
