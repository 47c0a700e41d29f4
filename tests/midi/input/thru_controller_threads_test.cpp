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
  SetChannelVolume(&output, 100);
  // The input thread plays volumes 1..63, the fader sets 64..127: whatever
  // the last word written, it is one of them whole. Each side reads the
  // volume back at once: it finds its own value, or one the other side
  // wrote meanwhile, never anything else.
  std::atomic<bool> stop{false};
  std::atomic<int32_t> played{0};
  int32_t ownSeen = 0, strayInput = 0;
  uint8_t lastPlayed = 0;
  std::thread input([&] {
    for (uint8_t value = 1; !stop.load(); value = uint8_t(value % 63 + 1)) {
      ApplyControllerToOutput(&output, kVolumeController, value);
      const int16_t shown = OutputVolume(&output);
      if (shown == value) {
        ++ownSeen;
      } else if (shown < 64 || shown > 127) {
        ++strayInput;
      }
      lastPlayed = value;
      played.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Both sides keep writing until each has written many times while the
  // other was at it too. The count is read without ordering: it must not
  // order the two sides' writes for the sanitizer.
  while (played.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  const int32_t before = played.load(std::memory_order_relaxed);
  int32_t lastSet = 0;
  for (int32_t i = 0; i < 2000 || played.load(std::memory_order_relaxed) < before + 2000; ++i) {
    lastSet = 64 + i % 64;
    SetChannelVolume(&output, lastSet);
    const int16_t shown = OutputVolume(&output);
    EXPECT_TRUE(shown == lastSet || (shown >= 1 && shown <= 63)) << shown;
  }
  stop.store(true);
  input.join();
  // The controller moved the output's volume while the fader moved it
  // too, each of its writes whole.
  EXPECT_GT(ownSeen, 0) << "the controller never set the volume";
  EXPECT_EQ(strayInput, 0);
  const int16_t last = OutputVolume(&output);
  EXPECT_TRUE(last == lastPlayed || last == lastSet) << last;
  gMidiControlsOutputs = savedControl;
}

}  // namespace
