// The computer's keys as notes: a key going down or up in the scanned map
// reaches the input destinations as a note of the keyboard octave, the
// release ends the note the key began, modifiers keep new notes out, and the
// octave keys stay within the keyboard's octaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/timed_events.h"
#include "midi/input/input_queues.h"
#include "midi/playback/velocity.h"
#include "model/resolution.h"
#include "platform/status.h"
#include "windows/keyboard_notes.h"

namespace {

constexpr int32_t kQ = 12;
constexpr int32_t kQuote = 39;
constexpr int32_t kCloseBracket = 30;  // octave up
constexpr int32_t kOpenBracket = 33;   // octave down
constexpr uint8_t kKeyVelocity = 90;
constexpr uint8_t kKeyChannel = 3;

struct Heard {
  uint8_t status, pitch, velocity;
  bool operator==(const Heard& o) const { return status == o.status && pitch == o.pitch && velocity == o.velocity; }
};

class KeyboardNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, kRingSlots), noErr);
    gMidiInputList = &queue_;
    ResetKeyboardScan();
    SetKeyboardOctave(kKeyboardDefaultOctave);
    gKeyboardVelocity.store(kKeyVelocity);
    gKeyboardChannel.store(kKeyChannel);
  }
  void TearDown() override {
    gAppInactiveOrMinimized.store(0);
    gMidiInputList = nullptr;
    ResetKeyboardScan();
    gKeyboardRandomness.store(0);
    gKeyboardVelocityHeld.store(0);
  }
  // Presses (down) or lets go of the key in the map and scans it.
  int32_t Key(int32_t code, bool down) {
    if (down) {
      map_.words[code / 32] |= 1u << (code % 32);
    } else {
      map_.words[code / 32] &= ~(1u << (code % 32));
    }
    return ScanKeyMap(map_, 1);
  }
  std::vector<Heard> Received() {
    std::vector<Heard> heard;
    while (const InputEvent* e = ReadInputQueue(&queue_)) heard.push_back({e->status, e->data1, e->data2});
    return heard;
  }
  static Heard On(int32_t note) { return {uint8_t(0x90 | kKeyChannel), uint8_t(note), kKeyVelocity}; }
  static Heard Off(int32_t note) { return {uint8_t(0x90 | kKeyChannel), uint8_t(note), 0}; }

  static constexpr int32_t kRingSlots = 64;
  InputRingSlot slots_[kRingSlots] = {};
  MidiInputQueue queue_ = {};
  KeyMap map_ = {};
};

TEST_F(KeyboardNotes, KeysPlayTheirNotesInTheOctave) {
  struct Case {
    int32_t octave, code, note;
  };
  // note = table value + 12 x octave - 1.
  for (const Case& c : {Case{0, kQ, 0}, Case{7, kQuote, 113}, Case{4, kQ, 48}, Case{4, 6 /* Z */, 60}}) {
    SetKeyboardOctave(c.octave);
    EXPECT_EQ(c.note, gKeyNoteTable[c.code] + 12 * c.octave - 1);
    EXPECT_EQ(Key(c.code, true), noErr);
    EXPECT_EQ(Key(c.code, false), noErr);
    EXPECT_EQ(Received(), (std::vector<Heard>{On(c.note), Off(c.note)})) << c.code << " octave " << c.octave;
  }
}

TEST_F(KeyboardNotes, AReleaseEndsTheNoteOfItsOwnOctave) {
  Key(kQ, true);
  Key(kCloseBracket, true);
  Key(kCloseBracket, false);
  EXPECT_EQ(GetKeyboardOctave(), kKeyboardDefaultOctave + 1);
  Key(kQ, false);
  Key(kQ, true);
  EXPECT_EQ(Received(), (std::vector<Heard>{On(48), Off(48), On(60)}));
}

TEST_F(KeyboardNotes, ModifiersKeepNewNotesOutButNotReleases) {
  Key(kQ, true);
  Key(kKeyCodeCommand, true);
  Key(kQuote, true);  // not played
  Key(kQ, false);     // still ends its note
  Key(kQuote, false);
  EXPECT_EQ(Received(), (std::vector<Heard>{On(48), Off(48)}));
}

TEST_F(KeyboardNotes, KeysPressedWhileTheProgramIsInactiveOrMinimisedPlayNothing) {
  Key(kQ, true);
  gAppInactiveOrMinimized.store(1);
  Key(kQuote, true);  // not played
  Key(kQ, false);     // still ends its note
  gAppInactiveOrMinimized.store(0);
  Key(kQuote, false);  // its press played nothing to end
  Key(kQ, true);
  EXPECT_EQ(Received(), (std::vector<Heard>{On(48), Off(48), On(48)}));
}

TEST_F(KeyboardNotes, TheOctaveStaysWithinTheKeyboard) {
  struct Case {
    int32_t from, key, to;
  };
  for (const Case& c : {Case{0, kOpenBracket, 0}, Case{1, kOpenBracket, 0}, Case{7, kCloseBracket, 7},
                        Case{3, kCloseBracket, 4}}) {
    SetKeyboardOctave(c.from);
    Key(c.key, true);
    Key(c.key, false);
    EXPECT_EQ(GetKeyboardOctave(), c.to) << c.from;
  }
  SetKeyboardOctave(-1);
  EXPECT_EQ(GetKeyboardOctave(), 0);
  SetKeyboardOctave(9);
  EXPECT_EQ(GetKeyboardOctave(), kKeyboardTopOctave);
  EXPECT_TRUE(Received().empty());
}

// With a randomness r the keys' velocities spread over v - r .. v + r - 1:
// v + d - r, d the next value of the pooled row for the range 2r - 1, kept
// within 1..127. The rows are filled here with known values so that each
// note's velocity can be told; "Range Velocity" off (held) plays v alone
// and takes nothing from the pool, and a range past the pool's widest row
// draws nothing (d = 0). What the keys took the service pass draws again.
TEST_F(KeyboardNotes, RandomnessSpreadsTheKeysVelocitiesWithThePooledValues) {
  struct Case {
    uint8_t velocity, randomness, held;
  };
  for (const Case& c : {Case{90, 10, 0}, Case{5, 12, 0}, Case{120, 20, 0}, Case{90, 10, 1}, Case{90, 70, 0},
                        Case{90, 0, 0}}) {
    for (auto& counter : gVelocityTable.counters) counter = 0;
    for (int32_t row = 0; row < 128; ++row)
      for (int32_t i = 0; i < kVelocityRowLength; ++i) gVelocityTable.rows[row][i] = uint8_t((i * 7 + 3) % (row + 1));
    gRandomVelocityFlags.store(0);
    gKeyboardVelocity.store(c.velocity);
    gKeyboardRandomness.store(c.randomness);
    gKeyboardVelocityHeld.store(c.held);
    const int32_t range = 2 * c.randomness - 1;
    std::vector<Heard> expected, heard;
    for (int32_t i = 0; i < 40; ++i) {
      int32_t v = c.velocity;
      if (c.held == 0 && c.randomness != 0) {
        const int32_t d = range < 128 ? (i % kVelocityRowLength * 7 + 3) % (range + 1) : 0;
        v += d - c.randomness;
      }
      v = std::clamp(v, 1, 127);
      expected.push_back({uint8_t(0x90 | kKeyChannel), 48, uint8_t(v)});
      expected.push_back(Off(48));
      Key(kQ, true);
      Key(kQ, false);
      for (const Heard& h : Received()) heard.push_back(h);
    }
    EXPECT_EQ(heard, expected) << int(c.velocity) << " spread " << int(c.randomness) << " held " << int(c.held);
    const bool drew = c.held == 0 && c.randomness != 0 && range < 128;
    EXPECT_EQ((gRandomVelocityFlags.load() & kRandomVelocityUsed) != 0, drew) << int(c.randomness);
    if (drew) {
      // The service pass draws the row's taken values again.
      for (int32_t pass = 0; pass < 128 && gVelocityTable.counters[128 + range] != gVelocityTable.counters[range]; ++pass)
        RefillVelocityRows();
      EXPECT_EQ(gVelocityTable.counters[128 + range], gVelocityTable.counters[range]);
    }
  }
  gVelocityTable = VelocityTable{};
  gRandomVelocityFlags.store(0);
}

// The keys' notes feed an arpeggiator like a MIDI keyboard's: a chord on
// the keys plays the default page (eighths up and down) from the song's grid.
TEST_F(KeyboardNotes, AChordOnTheKeysIsArpeggiated) {
  static std::vector<std::vector<uint8_t>> sent;
  sent.clear();
  ASSERT_EQ(InitTimedEvents(), noErr);
  WireArpeggiators();
  gDocClocksPerQuarter = 384;
  ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
  queue_.inputFlags = kInputThruOn;
  queue_.thru.send = [](const MidiPacket* packet, uint8_t) {
    sent.emplace_back(packet->data, packet->data + MidiPacketByteCount(packet));
  };
  queue_.thru.forcedChannel = kThruChannelKept;
  queue_.thru.stream = 0;
  SetRealTimeArpeggiatorOn(1);
  gTickCount.store(1);
  SetKeyboardOctave(4);
  for (int32_t code : {kQ, 14 /* E: E */, 17 /* T: G */}) Key(code, true);
  EXPECT_TRUE(sent.empty()) << "arpeggiated notes do not also go thru";
  const int32_t eighth = 384 / 2;
  for (int32_t tick = 1; tick <= 4 * eighth; ++tick) {
    gTickCount.store(tick);
    IdleTimedEventsStep();
    ArpeggiatorTick();
  }
  std::vector<int32_t> pitches;
  for (const auto& m : sent)
    if ((m[0] & 0xF0) == 0x90 && m[2] != 0) pitches.push_back(m[1]);
  EXPECT_EQ(pitches, (std::vector<int32_t>{48, 52, 55, 52}));
  StopInputStreams();
  SetRealTimeArpeggiatorOn(0);
  gTickCount.store(0);
}

// A random step's tone comes from the pooled values the service pass keeps
// drawn (the clock thread draws no number itself): per step a chord bit
// (row 1), then a tone mask and a pick (row 127). Without the bit the step
// plays tone pick mod n; with it the tones the mask names. The rows are
// filled here with known values.
TEST_F(KeyboardNotes, ARandomStepPlaysTheTonesThePooledValuesName) {
  // (tick, pitch) of every note-on sent.
  static std::vector<std::pair<int32_t, int32_t>> sent;
  sent.clear();
  ASSERT_EQ(InitTimedEvents(), noErr);
  WireArpeggiators();
  gDocClocksPerQuarter = 384;
  ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
  Arpeggiator* record = gArpeggiatorSlots[0].load();
  ASSERT_NE(record, nullptr);
  uint8_t* page = ArpPage(record, 0);
  page[kPageStepCountAt] = 1;
  ArpStep(page, 0)[kStepSelectionAt] = kToneRandom;
  for (auto& counter : gVelocityTable.counters) counter = 0;
  const uint8_t chordBits[8] = {0, 0, 0, 1, 0, 1, 0, 0};
  const uint8_t rowValues[16] = {0, 7, 0, 8, 0, 13, 5, 0, 0, 2, 3, 1, 0, 4, 0, 11};
  for (int32_t i = 0; i < kVelocityRowLength; ++i) {
    gVelocityTable.rows[1][i] = chordBits[i % 8];
    gVelocityTable.rows[127][i] = rowValues[i % 16];
  }
  queue_.inputFlags = kInputThruOn;
  queue_.thru.send = [](const MidiPacket* packet, uint8_t) {
    if ((packet->data[0] & 0xF0) == 0x90 && packet->data[2] != 0)
      sent.emplace_back(gTickCount.load(), packet->data[1]);
  };
  queue_.thru.forcedChannel = kThruChannelKept;
  queue_.thru.stream = 0;
  SetRealTimeArpeggiatorOn(1);
  gTickCount.store(1);
  SetKeyboardOctave(4);
  const int32_t chord[] = {48, 52, 55};
  for (int32_t code : {kQ, 14 /* E */, 17 /* T: G */}) Key(code, true);
  const int32_t eighth = 384 / 2;
  const int32_t steps = 8;
  for (int32_t tick = 1; tick <= steps * eighth; ++tick) {
    gTickCount.store(tick);
    IdleTimedEventsStep();
    ArpeggiatorTick();
  }
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int32_t k = 0; k < steps; ++k) {
    const int32_t mask = rowValues[(2 * k) % 16], pick = rowValues[(2 * k + 1) % 16];
    const int32_t at = 1 + k * eighth;
    const size_t before = expected.size();
    if (chordBits[k % 8] != 0)
      for (int32_t t = 0; t < 3; ++t)
        if ((mask & (1 << t)) != 0) expected.emplace_back(at, chord[t]);
    if (expected.size() == before) expected.emplace_back(at, chord[pick % 3]);
  }
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, expected);
  StopInputStreams();
  SetRealTimeArpeggiatorOn(0);
  gTickCount.store(0);
  gVelocityTable = VelocityTable{};
  gRandomVelocityFlags.store(0);
}

}  // namespace
