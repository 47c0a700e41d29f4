// A controller played thru moves an output's volume on the input thread
// while the mixer sets the same output's volume on the user-interface
// thread (run under ThreadSanitizer, a plain write on either side shows).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "midi/input/thru.h"
#include "model/fader_law.h"
#include "model/output_channel.h"

namespace {

constexpr uint8_t kVolumeController = 7;

TEST(ThruControllerThreads, AVolumeControllerAndTheMixersFaderMeetOnTheOutput) {
  const uint8_t savedControl = gMidiControlsOutputs;
  gMidiControlsOutputs = 1;
  OutputChannel output{};
  output.volumeController = kVolumeController;
  output.panController = 10;
  // The input thread plays volumes 0..63, the fader sets 64..127: whatever
  // the last word written, it is one of them whole.
  std::atomic<bool> stop{false};
  std::atomic<int32_t> played{0};
  std::thread input([&] {
    for (uint8_t value = 0; !stop.load(); value = uint8_t((value + 1) & 0x3F)) {
      ApplyControllerToOutput(&output, kVolumeController, value);
      played.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Both sides keep writing until each has written many times while the
  // other was at it too. The count is read without ordering: it must not
  // order the two sides' writes for the sanitizer.
  while (played.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  const int32_t before = played.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < 2000 || played.load(std::memory_order_relaxed) < before + 2000; ++i) {
    SetChannelVolume(&output, 64 + i % 64);
    const int16_t shown = OutputVolume(&output);
    EXPECT_TRUE(shown >= 0 && shown <= 127) << shown;
  }
  stop.store(true);
  input.join();
  gMidiControlsOutputs = savedControl;
}

}  // namespace
