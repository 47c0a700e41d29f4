// Live thru: what a destination receives goes on at once to its route with
// the destination's channel and transpose, is queued for recording in every
// case, and the notes it holds are released when play stops.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/input/thru.h"
#include "midi/recording/recording_hooks.h"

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

// A stream of the arpeggiator hears the destination's notes and decides
// whether each also goes thru; it sustains its own notes, so the pedal only
// tells it when it lifts.
std::vector<std::vector<int>> gStreamCalls;
bool StreamOn(uint8_t stream, ThruSettings*, uint8_t pitch, uint8_t velocity) {
  gStreamCalls.push_back({stream, 1, pitch, velocity});
  return pitch != 60;
}
bool StreamOff(uint8_t stream, ThruSettings*, uint8_t pitch) {
  gStreamCalls.push_back({stream, 0, pitch});
  return pitch != 60;
}
void StreamPedalUp(uint8_t stream, ThruSettings*) { gStreamCalls.push_back({stream, 2}); }

TEST_F(ThruTest, AnActiveStreamDecidesWhichNotesGoThru) {
  const ArpeggiatorStreamHooks saved = gArpeggiatorStreams;
  gArpeggiatorStreams.StreamNoteOn = StreamOn;
  gArpeggiatorStreams.StreamNoteOff = StreamOff;
  gArpeggiatorStreams.StreamPedalUp = StreamPedalUp;
  gStreamCalls.clear();
  queue_.thru.transpose = 0;
  queue_.thru.stream = 3;
  gInputStreamsActive.store(1);
  for (const std::vector<uint8_t>& in : std::vector<std::vector<uint8_t>>{
           {0x90, 60, 100}, {0x90, 62, 90}, {0xB0, 64, 127}, {0xB0, 64, 0}, {0x80, 60, 0}, {0x80, 62, 0}}) {
    Play(in);
  }
  const std::vector<std::vector<uint8_t>> thru = {{0x92, 62, 90}, {0x82, 62, 0}};
  EXPECT_EQ(gSent, thru);
  const std::vector<std::vector<int>> heard = {{3, 1, 60, 100}, {3, 1, 62, 90}, {3, 2}, {3, 0, 60}, {3, 0, 62}};
  EXPECT_EQ(gStreamCalls, heard);
  EXPECT_EQ(Queued().size(), 6u);  // all of it for recording
  // Stopped streams hear nothing: every note goes thru.
  gInputStreamsActive.store(0);
  gSent.clear();
  Play({0x90, 60, 100});
  EXPECT_EQ(gSent, (std::vector<std::vector<uint8_t>>{{0x92, 60, 100}}));
  gArpeggiatorStreams = saved;
}

}  // namespace
