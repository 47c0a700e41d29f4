// The remote control's look at routed input: each message is matched once,
// however many destinations take it, and every destination gets what the
// match made of it (or nothing when a command took it).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "midi/clock/midi_packet.h"
#include "midi/input/input_queues.h"
#include "midi/input/input_ring.h"
#include "midi/input/midi_devices_input.h"
#include "midi/input/thru_settings.h"
#include "model/generators_hooks.h"
#include "platform/status.h"

namespace {

int32_t gMatches = 0;
int32_t gAnswer = 1;
bool gSendBefore = false;
// A thru route that feeds no arpeggiator.
constexpr uint8_t kNoArpeggiatorStream = 0xFF;
// What the first destination's thru route sent.
std::vector<std::vector<uint8_t>> gThruSent;
void CaptureThru(const MidiPacket* packet, uint8_t) {
  gThruSent.push_back({packet->data[0], packet->data[1], packet->data[2]});
}

// Turns the message into controller 7 of its channel, as a conversion does.
int32_t CountingMatcher(MidiInputQueue*, InputEvent* event, SentBefore* before) {
  ++gMatches;
  // As a parameter conversion does: two controllers ahead of the message.
  if (gSendBefore) {
    for (uint8_t number : {101, 100}) {
      InputEvent& out = before->events[before->count++];
      out = *event;
      out.status = uint8_t(0xB0 | (event->status & 0x0F));
      out.data1 = number;
      out.data2 = 3;
    }
  }
  event->status = uint8_t(0xB0 | (event->status & 0x0F));
  event->data1 = 7;
  return gAnswer;
}

class RemoteRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gGenerators;
    gGenerators.MatchRemoteControlInput = CountingMatcher;
    gMatches = 0;
    gAnswer = 1;
    gSendBefore = false;
    gThruSent.clear();
    ASSERT_EQ(InputRingInit(&first_.ring, firstSlots_, 16), noErr);
    ASSERT_EQ(InputRingInit(&second_.ring, secondSlots_, 16), noErr);
    first_.next = &second_;
    gMidiInputList = &first_;
    keyboard_.hash = 9;
    keyboard_.mode = kMidiModeRecord;
  }
  void TearDown() override {
    gMidiInputList = nullptr;
    gGenerators = saved_;
  }
  void Play(uint8_t status, uint8_t data1, uint8_t data2) {
    MidiPacket packet = {};
    packet.length = uint8_t(kMidiPacketHeaderSize + 3);
    packet.data[0] = status, packet.data[1] = data1, packet.data[2] = data2;
    RouteMidiInput(&packet, &keyboard_, 50);
  }
  static std::vector<std::vector<uint8_t>> Queued(MidiInputQueue* queue) {
    std::vector<std::vector<uint8_t>> events;
    while (const InputEvent* e = ReadInputQueue(queue)) events.push_back({e->status, e->data1, e->data2});
    return events;
  }
  GeneratorHooks saved_ = {};
  InputRingSlot firstSlots_[16] = {};
  InputRingSlot secondSlots_[16] = {};
  MidiInputQueue first_ = {};
  MidiInputQueue second_ = {};
  MidiDeviceRecord keyboard_ = {};
};

TEST_F(RemoteRoute, OneMatchForEveryDestination) {
  Play(0x92, 60, 100);
  EXPECT_EQ(gMatches, 1) << "a command would run once per destination";
  const std::vector<std::vector<uint8_t>> converted = {{0xB2, 7, 100}};
  EXPECT_EQ(Queued(&first_), converted);
  EXPECT_EQ(Queued(&second_), converted);

  gAnswer = 0;  // a command took it
  Play(0x92, 61, 100);
  EXPECT_EQ(gMatches, 2);
  EXPECT_TRUE(Queued(&first_).empty());
  EXPECT_TRUE(Queued(&second_).empty());

  // An input no destination listens to is still seen once.
  first_.sourceId = second_.sourceId = 1234;
  gAnswer = 1;
  Play(0x92, 62, 100);
  EXPECT_EQ(gMatches, 3);
  EXPECT_TRUE(Queued(&first_).empty());
}

TEST_F(RemoteRoute, MessagesAConversionSendsAheadGoWhereTheMessageGoesBeforeIt) {
  gSendBefore = true;
  first_.inputFlags = kInputThruOn;
  first_.thru.send = CaptureThru;
  first_.thru.forcedChannel = kThruChannelKept;
  first_.thru.stream = kNoArpeggiatorStream;
  Play(0x92, 60, 100);
  const std::vector<std::vector<uint8_t>> routed = {{0xB2, 101, 3}, {0xB2, 100, 3}, {0xB2, 7, 100}};
  EXPECT_EQ(Queued(&first_), routed);
  EXPECT_EQ(Queued(&second_), routed);
  // The thru route plays what the message became: a note there would sound
  // pitch 7.
  EXPECT_EQ(gThruSent, routed);

  // A command that takes the message leaves what went ahead of it.
  gAnswer = 0;
  Play(0x92, 61, 100);
  EXPECT_EQ(Queued(&second_), (std::vector<std::vector<uint8_t>>{{0xB2, 101, 3}, {0xB2, 100, 3}}));
  // A destination that filters the channel takes none of them.
  second_.channelFilter = 1u << 2;
  gAnswer = 1;
  Play(0x92, 62, 100);
  EXPECT_TRUE(Queued(&second_).empty());
}

}  // namespace
