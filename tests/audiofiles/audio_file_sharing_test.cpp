// One open audio file shared by threads: format readers on several threads
// and a reader that keeps moving the file's position all see the same
// answers, because the format readers read at explicit offsets and never
// use the position.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/sample_formats.h"
#include "docs/file_layer.h"
#include "tests/support/test_env.h"

namespace {

struct Format {
  OSErr status;
  OSType code;
  int16_t channels;
  int16_t bits;
  int64_t frames;
  int64_t dataOffset;
  float rate;
  bool operator==(const Format& other) const {
    return status == other.status && code == other.code && channels == other.channels && bits == other.bits &&
           frames == other.frames && dataOffset == other.dataOffset && rate == other.rate;
  }
};

Format Learn(NativeFile file) {
  SoundDescription description{};
  Format format{};
  format.status = OpenAudioForRead(file, &description, &format.frames, &format.dataOffset, &format.rate);
  format.code = description.code;
  format.channels = description.channels;
  format.bits = description.bits;
  return format;
}

TEST(AudioFileSharing, ReadersOnManyThreadsAgreeWhileThePositionMoves) {
  const std::string folder = MakeTestFolder("audio_sharing");
  const std::string files[] = {folder + "/shared.aif", folder + "/shared.wav", folder + "/shared.caf"};
  for (const std::string& path : files) {
    const std::string command =
        "sox -r 44100 -n -c 2 -b 24 -e signed-integer " + path + " synth 5000s sine 440 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const FileSpec spec = SpecOfPath(path);
    NativeFile file = kNoNativeFile;
    ASSERT_EQ(OpenFileSpec(&spec, kOpenRead, &file), noErr);
    const Format expected = Learn(file);
    ASSERT_EQ(expected.status, noErr);
    ASSERT_EQ(expected.frames, 5000);
    ASSERT_EQ(expected.bits, 24);

    std::atomic<bool> done{false};
    std::thread mover([&] {
      // Seeks and reads at the position, as a reader of the old kind would.
      uint8_t buffer[37];
      for (int64_t step = 0; !done.load(); ++step) {
        SeekFile(file, kSeekFromStart, (step * 7919) % 30000);
        int32_t count = sizeof buffer;
        ReadFileBytes(file, &count, buffer);
      }
    });
    std::vector<std::thread> readers;
    std::vector<int> disagreements(4, 0);
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&, t] {
        for (int round = 0; round < 200; ++round)
          if (!(Learn(file) == expected)) ++disagreements[size_t(t)];
      });
    }
    for (std::thread& reader : readers) reader.join();
    done.store(true);
    mover.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(disagreements[size_t(t)], 0) << "thread " << t;
    CloseFile(file);
  }
}

}  // namespace
