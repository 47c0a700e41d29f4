// Live thru: what a destination receives goes on at once to its route with
// the destination's channel and transpose, is queued for recording in every
// case, and the notes it holds are released when play stops.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "midi/input_queues.h"
#include "midi/midi_devices_input.h"
#include "midi/midi_packet.h"
#include "midi/thru.h"

namespace {

std::vector<std::vector<uint8_t>> gSent;

void Capture(const MidiPacket* packet, uint8_t /*port*/) {
  const uint8_t count = MidiPacketByteCount(packet);
  gSent.emplace_back(packet->data, packet->data + count);
}

class ThruTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSent.clear();
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 64), noErr);
    queue_.inputFlags = kInputThruOn;
    queue_.thru.send = Capture;
    queue_.thru.forcedChannel = 2;  // the armed track's channel 3
    queue_.thru.transpose = 12;
    gMidiInputList = &queue_;
    keyboard_.hash = 7;
    keyboard_.mode = kMidiModeRecord;
  }
  void TearDown() override { gMidiInputList = nullptr; }

  void Play(std::vector<uint8_t> bytes) {
    MidiPacket packet = {};
    packet.length = uint8_t(kMidiPacketHeaderSize + bytes.size());
    std::memcpy(packet.data, bytes.data(), bytes.size());
    RouteMidiInput(&packet, &keyboard_, 100);
  }
  std::vector<std::vector<uint8_t>> Queued() {
    std::vector<std::vector<uint8_t>> events;
    while (const InputEvent* e = ReadInputQueue(&queue_)) events.push_back({e->status, e->data1, e->data2});
    return events;
  }

  InputRingSlot slots_[64] = {};
  MidiInputQueue queue_ = {};
  MidiDeviceRecord keyboard_ = {};
};

TEST_F(ThruTest, NotesGoThruWithTheChannelAndAClampedTranspose) {
  struct Case {
    int8_t transpose;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;  // empty: not passed thru
  };
  const Case cases[] = {
      {12, {0x90, 60, 100}, {0x92, 72, 100}},
      {12, {0x90, 120, 100}, {0x92, 127, 100}},  // clamped, not wrapped
      {-12, {0x95, 5, 90}, {0x92, 0, 90}},
      {12, {0x80, 61, 0}, {}},  // a pitch not held: only queued
      {12, {0x80, 60, 0}, {0x82, 72, 0}},
      {0, {0xE0, 0, 64}, {0xE2, 0, 64}},
  };
  for (const Case& c : cases) {
    gSent.clear();
    queue_.thru.transpose = c.transpose;
    Play(c.in);
    if (c.out.empty()) {
      EXPECT_TRUE(gSent.empty()) << int(c.in[1]);
    } else {
      EXPECT_EQ(gSent, std::vector<std::vector<uint8_t>>{c.out}) << int(c.in[1]);
    }
    // Queued as received, for recording.
    EXPECT_EQ(Queued(), std::vector<std::vector<uint8_t>>{c.in}) << int(c.in[1]);
  }
}

TEST_F(ThruTest, QuarterFramesAndBarredProgramsAreNotPassedThru) {
  queue_.thru.options = kThruNoPrograms;
  Play({0xC0, 5});
  InputEvent frame = {};
  frame.status = 0xF1;
  frame.data1 = 0x21;
  ProcessLiveInput(0xF1, &queue_, &frame);
  EXPECT_TRUE(gSent.empty());
  EXPECT_EQ(Queued(), (std::vector<std::vector<uint8_t>>{{0xC0, 5, 0xFF}}));
}

TEST_F(ThruTest, PedalListsTheHeldPitchesAndStopReleasesNotesAndPedal) {
  queue_.thru.transpose = 0;
  for (uint8_t pitch : {64, 60, 67}) Play({0x90, pitch, 100});
  Play({0xB0, 64, 127});
  EXPECT_EQ(std::vector<uint8_t>(queue_.thru.heldAtPedal, queue_.thru.heldAtPedal + 4),
            (std::vector<uint8_t>{60, 64, 67, 0}));
  gSent.clear();
  ReleaseAllHeldNotes();
  const std::vector<std::vector<uint8_t>> released = {
      {0xB2, 64, 0}, {0x92, 60, 0}, {0x92, 64, 0}, {0x92, 67, 0}};
  EXPECT_EQ(gSent, released);
  // Nothing is held any more: a second stop sends nothing.
  gSent.clear();
  ReleaseAllHeldNotes();
  EXPECT_TRUE(gSent.empty());
}

}  // namespace
