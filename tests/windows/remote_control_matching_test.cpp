// Remote control matching: which entry of the three lists takes a message,
// under which conditions and value windows, what it turns the message into,
// and that a list an editor holds is never read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/remote_control_entry.h"
#include "midi/recording/recording.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "windows/remote_control_matching.h"

namespace {

// A plain command that matching only queues. kSource is the input the test messages claim to come
// from, which matters once an entry names an owner.
constexpr uint16_t kPlayCommand = 1;
constexpr uint8_t kSource = 7;

// Sends messages to the matcher without a song and without running commands, so each outcome can
// be read directly. Send returns 1 when the message travels on and 0 when an entry took it, and it
// can hand back the changed message and those sent ahead of it. Queued shows the commands left for
// later. The lists and the shift, option and mode states are program-wide and start cleared.
class RemoteMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ring works in the slots held by the test itself, so both have to live equally long.
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, kSlots), noErr);
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    gRemoteShiftState.store(0);
    gRemoteOptionBits.store(0);
    gRemoteMode.store(0);
    gTransportRequest.store(0);
    InputEvent stale = {};
    while (TakeRemoteCommandRecord(&stale)) {
    }
  }
  void TearDown() override {
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    gTransportRequest.store(0);
  }
  // The last entry added to the list.
  static uint8_t* Last(int32_t list = kRemoteListGlobal) {
    // The pointer goes into the list's own storage: the list must not be empty, and adding another
    // entry can move the storage, so call this again after each Add.
    return GetRemoteList(list).data() + GetRemoteList(list).size() - kRemoteEntrySize;
  }
  static void Add(uint8_t status, uint8_t data1, uint8_t data2, uint16_t command, int32_t list = kRemoteListGlobal) {
    ASSERT_EQ(AddRemoteControlEntry(status, data1, data2, command, 0, list), noErr);
  }
  int32_t Send(uint8_t status, uint8_t data1, uint8_t data2, InputEvent* out = nullptr, SentBefore* before = nullptr) {
    InputEvent event = {};
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    event.source = kSource;
    // The event is changed in place, which is how a conversion shows. It is copied out afterwards
    // whatever the result was.
    const int32_t result = MatchRemoteControl(&queue_, &event, before);
    if (out != nullptr) *out = event;
    return result;
  }
  // The command records queued: command and value.
  std::vector<std::pair<int32_t, int32_t>> Queued() {
    std::vector<std::pair<int32_t, int32_t>> out;
    InputEvent e = {};
    // Reading takes the records out, so a second call returns just what was queued since the
    // first.
    while (TakeRemoteCommandRecord(&e))
      if (e.status == kRemoteMarkerStatus) out.push_back({e.data1, e.data2});
    return out;
  }
  static constexpr int32_t kSlots = 64;
  InputRingSlot slots_[kSlots] = {};
  MidiInputQueue queue_ = {};
};

using CommandList = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(RemoteMatching, ANoteOnOfVelocityZeroIsTheNoteOff) {
  Add(0x83, 60, kRemoteAnyData, kPlayCommand);
  // The message is a note-on, but its velocity of 0 makes it fit the note-off entry on the same
  // channel and note. The value queued is that 0.
  EXPECT_EQ(Send(0x93, 60, 0), 0);
  InputEvent passed = {};
  EXPECT_EQ(Send(0x93, 61, 0, &passed), 1);
  EXPECT_EQ(passed.status, 0x93) << "matched as a note-off, it travels on as it came";
  EXPECT_EQ(Send(0x92, 60, 0), 1) << "another channel";
  EXPECT_EQ(Queued(), (CommandList{{kPlayCommand, 0}}));
}

TEST_F(RemoteMatching, ConditionsRangesAndOwners) {
  Add(0xB0, 1, kRemoteAnyData, kPlayCommand);
  // Narrows the window to 10 to 20 with both ends included: 9 and 21 travel on, 10 and 20 are
  // taken.
  SetRemoteField32(Last(), kRemoteInLowAt, 10);
  SetRemoteField32(Last(), kRemoteInHighAt, 20);
  struct Case {
    uint8_t value;
    int32_t result;
  };
  for (const Case& c : {Case{9, 1}, Case{10, 0}, Case{15, 0}, Case{20, 0}, Case{21, 1}})
    EXPECT_EQ(Send(0xB0, 1, c.value), c.result) << int(c.value);
  // Called for its effect alone: it throws away the three commands the loop queued.
  Queued();
  gRemoteShiftState.store(1);
  EXPECT_EQ(Send(0xB0, 1, 15), 1) << "the entry wants the shift state off";
  gRemoteShiftState.store(0);
  Last()[kRemoteConditionAt] = 0x04;  // option toggle 2
  EXPECT_EQ(Send(0xB0, 1, 15), 1);
  // Condition 0x04 waits for bit 0x02 of the option bits, so the message is refused before this
  // line and taken after it.
  gRemoteOptionBits.store(0x02);
  EXPECT_EQ(Send(0xB0, 1, 15), 0);
  // The messages come from source 7, so an entry owned by 42 lets them pass and one owned by 7
  // takes them.
  SetRemoteField32(Last(), kRemoteOwnerAt, 42);
  EXPECT_EQ(Send(0xB0, 1, 15), 1) << "another input's entry";
  SetRemoteField32(Last(), kRemoteOwnerAt, kSource);
  EXPECT_EQ(Send(0xB0, 1, 15), 0);
}

TEST_F(RemoteMatching, ARelativeInputCountsDown) {
  Add(0xB0, 2, kRemoteAnyData, kPlayCommand);
  Last()[kRemoteFlagsAt] |= kRemoteRelativeInput;
  // The flag was set after the entry got its window of 0 to 127. The window has to be opened
  // downwards by hand, or a turn down would be refused.
  SetRemoteField32(Last(), kRemoteInLowAt, -64);
  SetRemoteField32(Last(), kRemoteInHighAt, 63);
  EXPECT_EQ(Send(0xB0, 2, 66), 0);
  EXPECT_EQ(Send(0xB0, 2, 3), 0);
  // 66 is two past 64 and counts as -2, which the record's byte holds as 254; 3 stays 3.
  EXPECT_EQ(Queued(), (CommandList{{kPlayCommand, uint8_t(-2)}, {kPlayCommand, 3}}));
}

TEST_F(RemoteMatching, PassOnLetsTheNextEntryFireAndListsGoInOrder) {
  for (bool passOn : {true, false}) {
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    Add(0xB0, 3, kRemoteAnyData, kPlayCommand);
    if (passOn) Last()[kRemoteFlagsAt] |= kRemotePassOn;
    // The second entry stands in the arpeggiator list, which is looked at after the global one. It
    // sees the message only if the first entry lets it pass on.
    Add(0xB0, 3, kRemoteAnyData, kPlayCommand + 1, kRemoteListArpeggiator);
    EXPECT_EQ(Send(0xB0, 3, 9), 0);
    const CommandList expected = passOn ? CommandList{{kPlayCommand, 9}, {kPlayCommand + 1, 9}} : CommandList{{kPlayCommand, 9}};
    EXPECT_EQ(Queued(), expected) << passOn;
  }
}

TEST_F(RemoteMatching, AControllerConversionTravelsOn) {
  // The target controller, 7, stands in the argument from bit 16 up. The channel comes from the
  // message, so 0x91 turns into 0xB1.
  ASSERT_EQ(AddRemoteControlEntry(0x91, 64, kRemoteAnyData, kRemoteController, 7 << 16, kRemoteListDocument), noErr);
  SetRemoteField32(Last(kRemoteListDocument), kRemoteOutHighAt, 100);
  InputEvent event = {};
  EXPECT_EQ(Send(0x91, 64, 127, &event), 1);
  EXPECT_EQ(event.status, 0xB1);
  EXPECT_EQ(event.data1, 7);
  EXPECT_EQ(event.data2, 100) << "127 of 0..127 mapped into 0..100";
}

TEST_F(RemoteMatching, NoteAndBendConversionsTravelOn) {
  // Every note becomes note 36 with its velocity halved; other messages pass.
  ASSERT_EQ(AddRemoteControlEntry(0x90, kRemoteAnyData, kRemoteAnyData, kRemoteNote, 36 << 16, kRemoteListGlobal),
            noErr);
  // Velocities of 0 to 127 become 0 to 64: 127 gives 64, 2 gives 1, and 0 stays 0.
  SetRemoteField32(Last(), kRemoteOutHighAt, 64);
  struct Case {
    uint8_t status, data1, data2;
    uint8_t outStatus, outData1, outData2;
  };
  // The entry is written for 0x90 but here also takes notes of other channels and note-offs. Each
  // keeps its own status and channel while its note becomes 36; the controller message goes
  // through untouched.
  for (const Case& c : {Case{0x90, 60, 127, 0x90, 36, 64}, Case{0x92, 61, 2, 0x92, 36, 1},
                        Case{0x83, 60, 0, 0x83, 36, 0}, Case{0x91, 62, 0, 0x91, 36, 0},
                        Case{0xB0, 7, 90, 0xB0, 7, 90}}) {
    InputEvent event = {};
    EXPECT_EQ(Send(c.status, c.data1, c.data2, &event), 1);
    EXPECT_EQ(event.status, c.outStatus) << int(c.status);
    EXPECT_EQ(event.data1, c.outData1) << int(c.status);
    EXPECT_EQ(event.data2, c.outData2) << int(c.status);
  }
  EXPECT_TRUE(Queued().empty()) << "a conversion queues no command";

  // A bend mapped into -100..100 leaves as the bend of the mapped value.
  gGlobalRemoteList.clear();
  ASSERT_EQ(AddRemoteControlEntry(0xE0, kRemoteAnyData, kRemoteAnyData, kRemotePitchBend, 0, kRemoteListGlobal), noErr);
  Last()[kRemoteFlagsAt] |= kRemoteMapToOutput;
  SetRemoteField32(Last(), kRemoteOutLowAt, -100);
  SetRemoteField32(Last(), kRemoteOutHighAt, 100);
  // Both ends and the centre of the 14-bit range, where 8192 is no bend. They map to -100, 0 and
  // 100 and leave as 8092, 8192 and 8292.
  for (int32_t bend : {0, 8192, 16383}) {
    InputEvent event = {};
    EXPECT_EQ(Send(0xE0, uint8_t(bend & 127), uint8_t(bend >> 7), &event), 1);
    const int32_t x = bend - 8192;
    // Rounds to the nearest step: the centre is 8192 * 200 / 16383 = 100.006, so it ends at
    // exactly 0.
    const int32_t mapped = -100 + static_cast<int32_t>(std::lround(double(x + 8192) * 200 / 16383));
    EXPECT_EQ(event.status, 0xE0);
    EXPECT_EQ(event.data1 | event.data2 << 7, mapped + 8192) << bend;
  }
}

TEST_F(RemoteMatching, RpnAndNrpnSendTheParameterAheadAndLeaveItsFinePart) {
  struct Case {
    const char* what;
    uint16_t command;
    int32_t number;
    uint8_t status, data1, data2;  // the message
    bool relative;
    uint8_t highController, lowController;
    int32_t value;  // what controller 6 carries
  };
  const Case cases[] = {
      {"RPN 0x105 from a controller", kRemoteRpn, 0x105, 0xB3, 20, 77, false, 101, 100, 77},
      {"NRPN 0x3FFF from a note's velocity", kRemoteNrpn, 0x3FFF, 0x95, 60, 99, false, 99, 98, 99},
      {"NRPN 2 turned down, no value below 0", kRemoteNrpn, 2, 0xB0, 20, 66, true, 99, 98, 0},
  };
  for (const Case& c : cases) {
    gGlobalRemoteList.clear();
    ASSERT_EQ(AddRemoteControlEntry(c.status, c.data1, kRemoteAnyData, c.command, c.number << 16, kRemoteListGlobal),
              noErr);
    if (c.relative) {
      Last()[kRemoteFlagsAt] |= kRemoteRelativeInput;
      // A turn of 66 counts as -2 and needs a window that reaches below zero to match at all. The
      // value sent is then held at 0, as a controller cannot carry less.
      SetRemoteField32(Last(), kRemoteInLowAt, -64);
    }
    SentBefore before{};
    InputEvent event = {};
    EXPECT_EQ(Send(c.status, c.data1, c.data2, &event, &before), 1) << c.what << ": the message travels on";
    const uint8_t controller = uint8_t(0xB0 | (c.status & 0x0F));
    // The parameter number is split into two groups of seven bits, the high one first, and the
    // value follows on controller 6. 0x105 is 261 = 2 * 128 + 5, so 101 carries 2 and 100 carries
    // 5.
    const uint8_t expected[3][2] = {
        {c.highController, uint8_t(c.number / 128)}, {c.lowController, uint8_t(c.number % 128)}, {6, uint8_t(c.value)}};
    ASSERT_EQ(before.count, 3) << c.what;
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(before.events[i].status, controller) << c.what << " " << i;
      EXPECT_EQ(before.events[i].data1, expected[i][0]) << c.what << " " << i;
      EXPECT_EQ(before.events[i].data2, expected[i][1]) << c.what << " " << i;
    }
    EXPECT_EQ(event.status, controller) << c.what;
    // The message itself is left as controller 38 with value 0, so it arrives after the three sent
    // ahead.
    EXPECT_EQ(event.data1, 38) << c.what;
    EXPECT_EQ(event.data2, 0) << c.what;
    EXPECT_TRUE(Queued().empty()) << c.what << ": a conversion queues no command";
  }
  // Matching ends at the conversion: an entry after it never sees the
  // controller 38 it left.
  Add(0xB0, 38, kRemoteAnyData, kPlayCommand);
  // The NRPN entry of the last row is still in front of these two. One would fit the resulting
  // controller 38 and the other any controller, yet neither may fire.
  Add(0xB0, kRemoteAnyData, kRemoteAnyData, kPlayCommand);
  SentBefore before{};
  EXPECT_EQ(Send(0xB0, 20, 70, nullptr, &before), 1);
  EXPECT_TRUE(Queued().empty());
}

// A message converted twice goes out as both: the first conversion's
// result is sent ahead before the second is worked out from it, so the
// second sees the first's number and value.
TEST_F(RemoteMatching, ASecondConversionSendsTheFirstResultAhead) {
  // Controller 20 becomes controller 7 at half its value and passes on; an
  // entry for controller 7 makes that controller 10 at full range.
  ASSERT_EQ(AddRemoteControlEntry(0xB2, 20, kRemoteAnyData, kRemoteController, 7 << 16, kRemoteListGlobal), noErr);
  // Half range: 127 becomes 63. The pass-on flag set next lets the changed message reach the
  // second entry.
  SetRemoteField32(Last(), kRemoteOutHighAt, 63);
  Last()[kRemoteFlagsAt] |= kRemotePassOn;
  ASSERT_EQ(AddRemoteControlEntry(0xB2, 7, kRemoteAnyData, kRemoteController, 10 << 16, kRemoteListGlobal), noErr);
  SentBefore before{};
  InputEvent event = {};
  EXPECT_EQ(Send(0xB2, 20, 127, &event, &before), 1);
  ASSERT_EQ(before.count, 1);
  EXPECT_EQ(before.events[0].status, 0xB2);
  EXPECT_EQ(before.events[0].data1, 7);
  EXPECT_EQ(before.events[0].data2, 63);
  EXPECT_EQ(event.status, 0xB2);
  EXPECT_EQ(event.data1, 10);
  // The second entry keeps its full range of 0 to 127, so 63 stays 63. Had it started from the
  // original message, this would be 127.
  EXPECT_EQ(event.data2, 63) << "the second conversion maps the first one's value";

  // Two note conversions in a row, then an RPN: each result goes ahead of
  // the next, in order, and the RPN's own controllers after them.
  gGlobalRemoteList.clear();
  // No pass-on flag is set for the two note conversions here, and still the entries after them get
  // their turn.
  ASSERT_EQ(AddRemoteControlEntry(0x90, kRemoteAnyData, kRemoteAnyData, kRemoteNote, 36 << 16, kRemoteListGlobal),
            noErr);
  ASSERT_EQ(AddRemoteControlEntry(0x90, kRemoteAnyData, kRemoteAnyData, kRemoteNote, 40 << 16, kRemoteListGlobal),
            noErr);
  ASSERT_EQ(AddRemoteControlEntry(0x90, 40, kRemoteAnyData, kRemoteRpn, 5 << 16, kRemoteListGlobal), noErr);
  before = SentBefore{};
  EXPECT_EQ(Send(0x90, 60, 100, &event, &before), 1);
  // Note 60 becomes 36, which is sent ahead when the second entry turns it into 40. Note 40 then
  // fits the RPN entry and goes ahead too, followed by parameter 5 as 0 and 5 and the velocity 100
  // on controller 6.
  const uint8_t expected[][3] = {{0x90, 36, 100}, {0x90, 40, 100}, {0xB0, 101, 0}, {0xB0, 100, 5}, {0xB0, 6, 100}};
  ASSERT_EQ(before.count, 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(before.events[i].status, expected[i][0]) << i;
    EXPECT_EQ(before.events[i].data1, expected[i][1]) << i;
    EXPECT_EQ(before.events[i].data2, expected[i][2]) << i;
  }
  EXPECT_EQ(event.data1, 38);

  // One conversion alone sends nothing ahead.
  gGlobalRemoteList.clear();
  ASSERT_EQ(AddRemoteControlEntry(0xB2, 20, kRemoteAnyData, kRemoteController, 7 << 16, kRemoteListGlobal), noErr);
  before = SentBefore{};
  EXPECT_EQ(Send(0xB2, 20, 99, &event, &before), 1);
  EXPECT_EQ(before.count, 0);
  EXPECT_EQ(event.data1, 7);
}

TEST_F(RemoteMatching, RecordAsksForRecordingNotAStop) {
  Add(0x90, 36, kRemoteAnyData, kRemoteRecord);
  EXPECT_EQ(Send(0x90, 36, 100), 0);
  // The request is already there although no command has been run: matching raises it at once, and
  // the record is queued as well.
  EXPECT_EQ(gTransportRequest.load(), kTransportRecordStart);
  EXPECT_EQ(Queued(), (CommandList{{kRemoteRecord, 100}}));
}

TEST_F(RemoteMatching, SetModeChoosesAModeAndTheSameModeAgainClearsIt) {
  Add(0xB0, 9, kRemoteAnyData, kRemoteSetMode);
  // Modes run from 0 to 16 here, so 127 chooses 16 and 64 chooses 8.
  SetRemoteField32(Last(), kRemoteOutHighAt, 16);
  Add(0x90, kRemoteAnyData, kRemoteAnyData, kPlayCommand);
  Last()[kRemoteModeAt] = 16;  // fires only in mode 16
  EXPECT_EQ(Send(0x90, 60, 100), 1) << "no mode yet";
  EXPECT_EQ(Send(0xB0, 9, 127), 0);
  EXPECT_EQ(gRemoteMode.load(), 16) << "127 of 0..127 mapped into 0..16";
  EXPECT_EQ(Send(0x90, 60, 100), 0);
  // Sending the value of the mode that is already on switches it off, so the mode goes back to 0.
  EXPECT_EQ(Send(0xB0, 9, 127), 0);
  EXPECT_EQ(gRemoteMode.load(), 0) << "the same mode again";
  EXPECT_EQ(Send(0xB0, 9, 64), 0);
  EXPECT_EQ(gRemoteMode.load(), 8);
  // An entry with a number in its argument only shows the mode.
  SetRemoteField32(gGlobalRemoteList.data(), kRemoteArgumentAt, 1 << kRemoteArgumentNumberShift);
  // 127 would choose mode 16 if this entry still set modes; the mode stays 8, though the message
  // is taken.
  EXPECT_EQ(Send(0xB0, 9, 127), 0);
  EXPECT_EQ(gRemoteMode.load(), 8);
  gRemoteMode.store(0);
}

TEST_F(RemoteMatching, AListAnEditorHoldsIsNotRead) {
  Add(0xB0, 4, kRemoteAnyData, kPlayCommand);
  ASSERT_TRUE(LockRemoteLists(true));
  // Matching does not wait for the editor: the message travels on as if no entry fitted.
  EXPECT_EQ(Send(0xB0, 4, 1), 1);
  // Nor can a second editor take it meanwhile.
  EXPECT_FALSE(LockRemoteLists(true));
  UnlockRemoteLists();
  EXPECT_EQ(Send(0xB0, 4, 1), 0);
  // The refused second lock must leave no trace in the count, or the lists would stay closed after
  // the editor lets go.
  EXPECT_EQ(gRemoteListBusy.load(), 0);
}

TEST(RemoteEntries, DefaultRangesSwapAndMapping) {
  struct Case {
    uint8_t status, flags;
    uint16_t command;
    int32_t inLow, inHigh, outLow, outHigh;
  };
  // The input window follows the kind of message: a bend is centred on 0, and a relative input
  // runs from -64 to 63. The relative input and command 28 both get an output range of -1 to 1, a
  // step down or up.
  for (const Case& c : {Case{0xB0, 0, 1, 0, 127, 0, 127}, Case{0xE0, 0, 1, -8192, 8191, 0, 127},
                        Case{0xB0, kRemoteRelativeInput, 1, -64, 63, -1, 1}, Case{0x90, 0, 28, 0, 127, -1, 1}}) {
    uint8_t entry[kRemoteEntrySize] = {};
    entry[kRemoteStatusAt] = c.status;
    entry[kRemoteFlagsAt] = c.flags;
    StoreField<uint16_t>(entry, kRemoteCommandAt, c.command);
    SetDefaultRemoteRanges(entry);
    EXPECT_EQ(RemoteField32(entry, kRemoteInLowAt), c.inLow) << int(c.status);
    EXPECT_EQ(RemoteField32(entry, kRemoteInHighAt), c.inHigh) << int(c.status);
    EXPECT_EQ(RemoteField32(entry, kRemoteOutLowAt), c.outLow) << int(c.status);
    EXPECT_EQ(RemoteField32(entry, kRemoteOutHighAt), c.outHigh) << int(c.status);
  }
  uint8_t entry[kRemoteEntrySize] = {};
  SetRemoteField32(entry, kRemoteInHighAt, 127);
  SetRemoteField32(entry, kRemoteOutLowAt, 10);
  SetRemoteField32(entry, kRemoteOutHighAt, 20);
  // Maps 0 to 127 onto 10 to 20 and rounds to the nearest whole number in integer arithmetic, by
  // doubling and adding half the divisor. 64 gives 1407 / 254 = 5, so 15, and 127 gives exactly
  // 20.
  for (int32_t x : {0, 1, 63, 64, 127}) EXPECT_EQ(MapRemoteValue(entry, x), 10 + (x * 10 * 2 + 127) / (2 * 127)) << x;
  SetRemoteField32(entry, kRemoteOwnerAt, 0x01020304);
  // Filled with a pattern first, so that the zeros found at the end must come from the swap.
  std::memset(entry + kRemoteRunTimeAt, 0xEE, kRemoteRunTimeBytes);
  // Turns the numbers into big-endian order, which is why they are read back with ReadBE32, and
  // clears the run-time part, which means nothing once stored.
  SwapRemoteControlList(entry, kRemoteEntrySize);
  EXPECT_EQ(ReadBE32(entry + kRemoteOwnerAt), 0x01020304u);
  EXPECT_EQ(ReadBE32(entry + kRemoteOutHighAt), 20u);
  for (size_t i = 0; i < kRemoteRunTimeBytes; ++i) EXPECT_EQ(entry[kRemoteRunTimeAt + i], 0);
}

}  // namespace
