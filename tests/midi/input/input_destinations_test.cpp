// The program's input destinations: one that hears every input, then one
// per open recording input; rebuilt for a new ring size or new inputs,
// keeping what the player chose for each, and never while one records.
#include <gtest/gtest.h>

#include <vector>

#include "midi/clock/midi_packet.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/midi_devices.h"
#include "model/send_routines.h"
#include "tests/midi/input/input_ring_capacity.h"

namespace {

// Each test fills records of the global gMidiSetup, calls BuildMidiInputDestinations with a ring
// size, then walks gMidiInputList to check the queues that came out. Both globals outlive a test,
// so the fixture clears them before it and puts the setup back after it. SourceIds only looks at
// the list, while Received and RingCapacity drain the queues they are given. A successful rebuild
// replaces the queues, so pointers into the old list must not be followed afterwards.
void SendNowhere(const MidiPacket*, uint8_t) {}

std::vector<uint32_t> SourceIds() {
  std::vector<uint32_t> ids;
  for (const MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) ids.push_back(queue->sourceId);
  return ids;
}

// Counting empties the queue, so a second call gives 0 unless more input has arrived.
int32_t Received(MidiInputQueue* queue) {
  int32_t count = 0;
  while (ReadInputQueue(queue) != nullptr) ++count;
  return count;
}

class InputDestinations : public ::testing::Test {
 protected:
  // The list starts out null because a build carries thru choices over from the list it finds, and
  // one test's choices must not reach the next.
  void SetUp() override {
    saved_ = gMidiSetup;
    gMidiSetup = MidiSetup{};
    gMidiInputList = nullptr;
  }
  // The destinations are freed while gMidiInputList still leads to them; clearing it first would
  // lose them.
  void TearDown() override {
    FreeMidiInputDestinations();
    gMidiInputList = nullptr;
    gMidiSetup = saved_;
  }
  static void Input(int32_t index, uint32_t hash, HMIDIIN handle, uint32_t mode) {
    MidiDeviceRecord& record = gMidiSetup.inputs[index];
    record.hash = hash;
    record.handle = handle;
    record.mode = mode;
  }
  MidiSetup saved_ = {};
};

TEST_F(InputDestinations, OneHearsEveryInputThenOnePerOpenRecordingInput) {
  Input(0, 11, 1, kMidiModeRecord);
  Input(1, 33, 0, kMidiModeRecord);                     // not open
  Input(2, 22, 2, kMidiModeRecord | kMidiModeSync);
  Input(3, 44, 3, kMidiModeSync);                       // sync only: nothing to record
  Input(4, 11, 4, kMidiModeRecord);                     // the same device again
  ASSERT_EQ(BuildMidiInputDestinations(1000), noErr);
  // Source 0 is the destination of every input. Input 1 drops out for its handle of 0, input 3 for
  // lacking the record bit, and input 4 because hash 11 already has a destination.
  EXPECT_EQ(SourceIds(), (std::vector<uint32_t>{0, 11, 22}));
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    // 1000 rounds down to 512 slots, of which one stays free. Measuring also leaves each ring
    // empty, which the counts below rely on.
    EXPECT_EQ(RingCapacity(queue), 512 - 1) << queue->sourceId;
    EXPECT_EQ(queue->thru.send, nullptr);
    EXPECT_EQ(queue->thru.forcedChannel, kThruChannelKept);
    EXPECT_EQ(queue->thru.stream, kThruNoStream);
  }

  // A note of the second input reaches the destination of every input and
  // its own, not the first input's.
  MidiPacket packet{};
  // The length covers the header as well as the three data bytes.
  packet.length = uint8_t(kMidiPacketHeaderSize + 3);
  packet.data[0] = 0x90, packet.data[1] = 60, packet.data[2] = 100;
  RouteMidiInput(&packet, &gMidiSetup.inputs[2], 0);
  std::vector<int32_t> counts;
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) counts.push_back(Received(queue));
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(InputDestinations, TheRingSizeIsThePowerOfTwoOfTheSettingWithinItsRange) {
  struct Case {
    int32_t setting, slots;
  } cases[] = {{0, 64}, {1, 64}, {64, 64}, {127, 64}, {128, 128}, {1024, 1024}, {1500, 1024}, {32768, 32768},
               {1 << 20, 32768}};
  // Each pass rebuilds over the list of the pass before. Settings between powers go down, as 1500
  // to 1024; those under 64 rise to 64, and 1 << 20 is held at 32768.
  for (const Case& c : cases) {
    EXPECT_EQ(InputRingSizeFor(c.setting), c.slots) << c.setting;
    ASSERT_EQ(BuildMidiInputDestinations(c.setting), noErr);
    EXPECT_EQ(RingCapacity(gMidiInputList), c.slots - 1) << c.setting;
  }
}

TEST_F(InputDestinations, ARebuildKeepsThePlayersThruChoicesForTheSameInputs) {
  Input(0, 11, 1, kMidiModeRecord);
  ASSERT_EQ(BuildMidiInputDestinations(256), noErr);
  MidiInputQueue* first = gMidiInputList;
  first->thru.send = SendNowhere;
  first->thru.port = 5;
  first->thru.forcedChannel = 3;
  first->thru.transpose = -12;
  first->inputFlags = kInputThruOn;
  first->next->thru.options = kThruNoPrograms;
  first->next->channelFilter = 0x0F;

  // A second input opens and the size changes.
  Input(1, 22, 2, kMidiModeRecord);
  ASSERT_EQ(BuildMidiInputDestinations(4096), noErr);
  ASSERT_EQ(SourceIds(), (std::vector<uint32_t>{0, 11, 22}));
  // The head is fetched again, since first points into the list that the rebuild replaced.
  const MidiInputQueue* head = gMidiInputList;
  EXPECT_EQ(head->thru.send, &SendNowhere);
  EXPECT_EQ(head->thru.port, 5);
  EXPECT_EQ(head->thru.forcedChannel, 3);
  EXPECT_EQ(head->thru.transpose, -12);
  EXPECT_EQ(head->inputFlags.load(), kInputThruOn);
  EXPECT_EQ(head->next->thru.options, kThruNoPrograms);
  EXPECT_EQ(head->next->channelFilter, 0x0F);
  // Source 22 had no destination before, so it gets the defaults.
  EXPECT_EQ(head->next->next->thru.send, nullptr);
  EXPECT_EQ(head->next->next->thru.forcedChannel, kThruChannelKept);
  EXPECT_EQ(RingCapacity(gMidiInputList), 4096 - 1);
}

TEST_F(InputDestinations, NoRebuildWhileADestinationRecords) {
  Input(0, 11, 1, kMidiModeRecord);
  ASSERT_EQ(BuildMidiInputDestinations(256), noErr);
  MidiInputQueue* head = gMidiInputList;
  uint8_t sysex[16] = {};
  // A sysex buffer marks a destination as recording. It sits on the second one, so a check of the
  // head alone would miss it.
  head->next->sysexBuffer = sysex;
  EXPECT_EQ(BuildMidiInputDestinations(1024), kErrRecordBufferExists);
  EXPECT_EQ(gMidiInputList, head);
  EXPECT_EQ(RingCapacity(gMidiInputList), 256 - 1);
  head->next->sysexBuffer = nullptr;
  EXPECT_EQ(BuildMidiInputDestinations(1024), noErr);
  // The new head is not compared with the old address, which the allocator may hand out again.
  EXPECT_NE(gMidiInputList, nullptr);
}

}  // namespace
