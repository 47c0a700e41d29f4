// The destinations are rebuilt while another thread routes input into them:
// the old list is freed only once no delivery walks it (run under
// ThreadSanitizer and AddressSanitizer, a free under a writer shows).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "midi/clock/midi_packet.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/midi_devices.h"
#include "tests/support/wait_until.h"

namespace {

constexpr uint32_t kKeyboardHash = 77;

// One open recording input: the destinations are the one every input
// reaches and the keyboard's own.
class InputDestinationThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gMidiSetup;
    gMidiSetup = MidiSetup{};
    gMidiInputList = nullptr;
    MidiDeviceRecord& keyboard = gMidiSetup.inputs[0];
    keyboard.hash = kKeyboardHash;
    keyboard.handle = 1;
    keyboard.mode = kMidiModeRecord;
    ASSERT_EQ(BuildMidiInputDestinations(64), noErr);
  }
  void TearDown() override {
    FreeMidiInputDestinations();
    gMidiSetup = saved_;
  }

 private:
  MidiSetup saved_{};
};

TEST_F(InputDestinationThreads, ARebuildWhileInputArrivesFreesNothingInUse) {
  const MidiDeviceRecord& keyboard = gMidiSetup.inputs[0];
  std::atomic<bool> stop{false};
  std::atomic<int32_t> routed{0};
  std::thread player([&] {
    MidiPacket packet{};
    packet.length = uint8_t(kMidiPacketHeaderSize + 3);
    for (uint8_t pitch = 0; !stop.load(); pitch = uint8_t((pitch + 1) & 0x7F)) {
      packet.data[0] = 0xB0, packet.data[1] = 7, packet.data[2] = pitch;
      RouteMidiInput(&packet, &keyboard, 0);
      routed.fetch_add(1);
    }
  });
  constexpr int32_t kRebuilds = 200;
  for (int32_t i = 0; i < kRebuilds; ++i) {
    // Every rebuild waits for input to arrive, so each list is written to.
    const int32_t before = routed.load();
    while (routed.load() == before) std::this_thread::yield();
    ASSERT_EQ(BuildMidiInputDestinations(64 << (i % 4)), noErr);
  }
  // Input reaches the last list.
  bool arrived = false;
  while (!arrived) {
    for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next)
      arrived = ReadInputQueue(queue) != nullptr || arrived;
    std::this_thread::yield();
  }
  stop.store(true);
  player.join();
  EXPECT_EQ(gMidiInputList->next->sourceId, kKeyboardHash);
  FreeMidiInputDestinations();
  EXPECT_EQ(gMidiInputList, nullptr);
}

// Two input threads take turns so that one of them always walks the list:
// each, on its turn, ends its use and begins the next while the other holds
// its own. A rebuild must still end, and no list is freed while a thread
// still holds it.
TEST_F(InputDestinationThreads, InputThatNeverPausesCannotHoldARebuildUp) {
  std::atomic<bool> stop{false};
  std::atomic<int32_t> ready{0};
  std::atomic<int32_t> turn{-1};
  std::atomic<int32_t> turnsTaken{0};
  std::atomic<int32_t> listsSeenWrong{0};
  auto player = [&](int32_t self) {
    MidiInputQueue* held = BeginInputListUse();
    ready.fetch_add(1);
    while (true) {
      while (turn.load() != self && !stop.load()) std::this_thread::yield();
      if (stop.load()) break;
      // The list held since the last turn is still whole.
      if (held->next == nullptr || held->next->sourceId != kKeyboardHash) listsSeenWrong.fetch_add(1);
      EndInputListUse();
      held = BeginInputListUse();
      turnsTaken.fetch_add(1);
      turn.store(1 - self);
    }
    EndInputListUse();
  };
  std::thread first(player, 0);
  std::thread second(player, 1);
  EXPECT_TRUE(WaitUntil([&] { return ready.load() == 2; }));
  turn.store(0);
  EXPECT_TRUE(WaitUntil([&] { return turnsTaken.load() >= 20; }));

  std::atomic<bool> rebuilt{false};
  std::thread rebuild([&] {
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(BuildMidiInputDestinations(64 << (i % 3)), noErr);
    rebuilt.store(true);
  });
  const bool ended = WaitUntil([&] { return rebuilt.load(); });
  stop.store(true);
  first.join();
  second.join();
  rebuild.join();
  EXPECT_TRUE(ended) << "the rebuilds waited on input that never paused";
  EXPECT_EQ(listsSeenWrong.load(), 0);
}

}  // namespace
