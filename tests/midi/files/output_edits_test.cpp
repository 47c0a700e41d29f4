// The edits of the output dialogs on a song's outputs table: outputs made to
// reflect the present ports, rows of outputs added with their channels
// wrapping, groups joined and taken apart, fader polarity; each one undo
// step, and what they store kept through the outputs file.
#include "midi/ports/output_edits.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "docs/preferences_resources.h"
#include "midi/files/outputs_file.h"
#include "midi/wiring.h"
#include "model/audio_hooks.h"
#include "model/device_types.h"
#include "model/output_groups.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/docs/document_test_song.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/port_table_entries.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint8_t kAudioDevice = 24;

class OutputEdits : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    const std::string locks = MakeTestFolder("output_edit_locks");
    setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
  }
  void SetUp() override {
    WireMidi();
    ports_ = std::make_unique<ScopedPortTable>();
    ASSERT_NE(gMidiPorts, 0u);
    SetPortTableEntry(0, "Kestel Loopback 1", true, 0x6100);
    SetPortTableEntry(1, "Kestel Loopback 2", true, 0x6101);
    MakeSong(2);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  }
  void TearDown() override {
    ClosePreferencesResources();
    ports_.reset();
    TrackSong::TearDown();
  }
  static void On(int32_t index, uint8_t type, uint8_t port, uint8_t channel) {
    OutputChannel* output = GetOutputRecord(index);
    output->slotType[0] = type;
    output->slotPort[0] = port;
    output->slotChannel[0] = channel;
    output->slotMask = 1;
  }
  static std::vector<int> Slot0(int32_t index) {
    const OutputChannel* output = GetOutputRecord(index);
    return {output->slotType[0], output->slotPort[0], output->slotChannel[0]};
  }
  static void Select(std::initializer_list<int32_t> outputs) {
    for (int32_t index = 0; index < gMainOutputCount; ++index) GetOutputRecord(index)->flags &= ~kOutputSelected;
    for (int32_t index : outputs) GetOutputRecord(index)->flags |= kOutputSelected;
  }
  static std::vector<int> Links(int32_t index) {
    const OutputChannel* output = GetOutputRecord(index);
    return {output->groupPrevious, output->groupNext, (output->options & kOutputInGroup) ? 1 : 0};
  }

 private:
  std::unique_ptr<ScopedPortTable> ports_;
};

TEST_F(OutputEdits, ReflectingTwoPortsGivesThirtyTwoOutputsAfterTheAudioOnesAndUndoesInOneStep) {
  MakeOutputs(4, 0);
  On(0, kAudioDevice, 0, 0);
  On(1, kDeviceTypeMidiPort, 0, 3);
  On(2, kDeviceTypeMidiPort, 1, 5);
  On(3, kDeviceTypeRewire, 0, 0);
  GetOutputRecord(0)->flags |= kOutputSelected;  // a selected audio output stays
  ModifyOutputsChoice choice{};
  choice.reflectPorts = true;
  ApplyModifyOutputs(choice);

  ASSERT_EQ(gMainOutputCount, 33);
  EXPECT_EQ(Slot0(0), (std::vector<int>{kAudioDevice, 0, 0}));
  for (int32_t n = 0; n < 32; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Slot0(1 + n), (std::vector<int>{kDeviceTypeMidiPort, n / 16, n % 16}));
  }
  EXPECT_EQ(GetOutputRecord(1)->slotPortId[0], 0x6100);
  EXPECT_EQ(GetOutputRecord(17)->slotPortId[0], 0x6101);

  UndoLastStep();
  ASSERT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(Slot0(1), (std::vector<int>{kDeviceTypeMidiPort, 0, 3}));
  EXPECT_EQ(Slot0(3), (std::vector<int>{kDeviceTypeRewire, 0, 0}));
}

TEST_F(OutputEdits, RowsOfOutputsWrapTheirMidiChannelsAndStopAtTheMostOutputs) {
  struct Case {
    const char* name;
    int32_t existing;
    bool replace;
    int32_t count, start;  // the row's count and first channel (0-based)
    int32_t main;          // the main outputs afterwards
    std::vector<int> channels;  // of the new outputs, first ones
  };
  const Case cases[] = {
      {"ten from channel 12 wrap after 16", 2, false, 10, 11, 12, {11, 12, 13, 14, 15, 0, 1, 2, 3, 4}},
      {"replacing leaves only the row", 5, true, 3, 0, 3, {0, 1, 2}},
      {"a row of none adds none", 2, false, 0, 4, 2, {}},
      {"creation stops at 254", 250, false, 10, 8, 254, {8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisposeHandleAndClear(&gOutputsHandle);
    MakeOutputs(c.existing, 1);
    OutputRow row{kDeviceTypeMidiPort, 1, c.count, c.start, {5, 'P', 'i', 'a', 'n', 'o'}};
    ASSERT_EQ(AddOutputRows(&row, 1, c.replace), noErr);
    EXPECT_EQ(gMainOutputCount, c.main);
    EXPECT_EQ(gAuxChannelCount, 1);
    const int32_t first = c.replace ? 0 : c.existing;
    for (size_t k = 0; k < c.channels.size(); ++k)
      EXPECT_EQ(Slot0(first + int32_t(k)), (std::vector<int>{kDeviceTypeMidiPort, 1, c.channels[k]})) << k;
    if (!c.channels.empty()) {
      const OutputChannel* made = GetOutputRecord(first);
      const std::string name(reinterpret_cast<const char*>(made->name + 1), made->name[0]);
      EXPECT_EQ(name, "Piano-" + std::to_string(c.channels[0] + 1));
    }
  }
}

TEST_F(OutputEdits, GroupsJoinTheSelectedOutputsAndComeApartLinkByLink) {
  MakeOutputs(6, 0);
  Select({});
  GroupSelectedChannels();
  EXPECT_EQ(Links(1), (std::vector<int>{0, 0, 0}));  // nothing selected: nothing changes

  Select({1, 2, 4});
  GroupSelectedChannels();
  EXPECT_EQ(Links(1), (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(Links(2), (std::vector<int>{2, 5, 1}));
  EXPECT_EQ(Links(4), (std::vector<int>{3, 0, 1}));
  EXPECT_EQ(Links(3), (std::vector<int>{0, 0, 0}));

  Select({2});
  UngroupSelectedOutputs();
  EXPECT_EQ(Links(2), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Links(1), (std::vector<int>{0, 5, 1}));
  EXPECT_EQ(Links(4), (std::vector<int>{2, 0, 1}));

  Select({4});
  UngroupSelectedOutputs();
  EXPECT_EQ(Links(1), (std::vector<int>{0, 0, 0}));  // left alone, it leaves the group

  UndoLastStep();
  EXPECT_EQ(Links(1), (std::vector<int>{0, 5, 1}));
  EXPECT_EQ(Links(4), (std::vector<int>{2, 0, 1}));
}

// A group's number is what a song keeps of it: each new group takes the
// lowest number no other output holds, and the chains are made from the
// numbers in table order.
TEST_F(OutputEdits, EachGroupTakesTheLowestFreeNumberAndTheChainsFollowTheNumbers) {
  MakeOutputs(6, 0);
  const auto numbers = [] {
    std::vector<int> n;
    for (int32_t i = 0; i < gMainOutputCount; ++i) n.push_back(GetOutputRecord(i)->groupNumber);
    return n;
  };
  Select({0, 2});
  GroupSelectedChannels();
  Select({1, 3});
  GroupSelectedChannels();
  Select({4, 5});
  GroupSelectedChannels();
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 1, 2, 3, 3}));
  Select({1, 3});
  UngroupSelectedOutputs();
  EXPECT_EQ(numbers(), (std::vector<int>{1, 0, 1, 0, 3, 3}));
  // Output 4 leaves group 3, whose last member is then alone; number 2 is
  // the lowest no output outside the new group holds.
  Select({3, 4});
  GroupSelectedChannels();
  EXPECT_EQ(numbers(), (std::vector<int>{1, 0, 1, 2, 2, 0}));
  EXPECT_EQ(Links(3), (std::vector<int>{0, 5, 1}));
  EXPECT_EQ(Links(5), (std::vector<int>{0, 0, 0}));

  // Numbers alone make the chains, members in table order.
  const uint8_t stored[] = {5, 0, 5, 7, 5, 7};
  for (int32_t i = 0; i < 6; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    output->groupNumber = stored[i];
    output->groupPrevious = output->groupNext = uint8_t(i % 2 == 0 ? 6 - i : 0);  // stale links
  }
  RebuildChannelGroups();
  const std::vector<std::vector<int>> linked = {{0, 3}, {0, 0}, {1, 5}, {0, 6}, {3, 0}, {4, 0}};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ((std::vector<int>{GetOutputRecord(i)->groupPrevious, GetOutputRecord(i)->groupNext}), linked[size_t(i)])
        << "output " << i;
  }

  // A table written before the numbers were kept holds the chains alone, one
  // of them out of table order: each keeps its members under a number.
  for (int32_t i = 0; i < 6; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    output->groupNumber = 0;
    output->groupPrevious = output->groupNext = 0;
  }
  GetOutputRecord(4)->groupNext = 2;      // 4 -> 1
  GetOutputRecord(1)->groupPrevious = 5;
  GetOutputRecord(0)->groupNext = 6;      // 0 -> 5
  GetOutputRecord(5)->groupPrevious = 1;
  NumberUnnumberedChains();
  RebuildChannelGroups();
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 0, 0, 2, 1}));
  EXPECT_EQ((std::vector<int>{GetOutputRecord(1)->groupPrevious, GetOutputRecord(1)->groupNext}), (std::vector<int>{0, 5}));
  EXPECT_EQ((std::vector<int>{GetOutputRecord(4)->groupPrevious, GetOutputRecord(4)->groupNext}), (std::vector<int>{2, 0}));
}

// With all 31 numbers held, grouping is refused: nothing changes and no
// undo step is made.
TEST_F(OutputEdits, AGroupingRefusedForWantOfANumberMakesNoUndoStep) {
  MakeOutputs(33, 0);
  for (int32_t index = 0; index < 31; ++index) GetOutputRecord(index)->groupNumber = uint8_t(index + 1);
  ClearUndoHistory();
  ASSERT_FALSE(CanUndo());
  Select({31, 32});
  GroupSelectedChannels();
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(Links(31), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(GetOutputRecord(32)->groupNumber, 0);
  // One number freed: the same selection groups under it, as one step.
  GetOutputRecord(6)->groupNumber = 0;
  GroupSelectedChannels();
  EXPECT_TRUE(CanUndo());
  EXPECT_EQ(GetOutputRecord(31)->groupNumber, 7);
  EXPECT_EQ(GetOutputRecord(32)->groupNumber, 7);
}

// The mixer's Clear deletes the selected outputs as one undo step; with
// none selected it changes nothing and makes no step.
TEST_F(OutputEdits, ClearDeletesTheSelectedOutputsInOneStep) {
  MakeOutputs(4, 0);
  for (int32_t index = 0; index < 4; ++index) On(index, kDeviceTypeMidiPort, 0, uint8_t(index));
  Select({});
  const bool couldUndo = CanUndo();
  DeleteSelectedOutputs();
  EXPECT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(CanUndo(), couldUndo);
  Select({1, 2});
  DeleteSelectedOutputs();
  ASSERT_EQ(gMainOutputCount, 2);
  EXPECT_EQ(Slot0(0), (std::vector<int>{kDeviceTypeMidiPort, 0, 0}));
  EXPECT_EQ(Slot0(1), (std::vector<int>{kDeviceTypeMidiPort, 0, 3}));
  UndoLastStep();
  ASSERT_EQ(gMainOutputCount, 4);
  for (int32_t index = 0; index < 4; ++index)
    EXPECT_EQ(Slot0(index), (std::vector<int>{kDeviceTypeMidiPort, 0, index})) << index;
}

TEST_F(OutputEdits, GroupsPolarityAndDefinedSettingsLastThroughTheOutputsFile) {
  MakeOutputs(4, 0);
  Select({0, 3});
  GroupSelectedChannels();
  SetSelectedFaderPolarity(true);
  OutputChannel defined = *GetOutputRecord(2);
  defined.playReset = 0x80 | 0x10 | 0x01;
  defined.vibratoDepth = 150;
  defined.vibratoDelta = -40;
  defined.startProgram = kNoProgram;
  defined.options |= kOutputLockNotes;
  ApplyDefinedOutput(2, defined);
  EXPECT_TRUE(GetOutputRecord(3)->flags & kOutputFaderNegative);
  EXPECT_FALSE(GetOutputRecord(1)->flags & kOutputFaderNegative);
  // The index of a vibrato state belongs to this run's table, not the file.
  GetOutputRecord(1)->vibratoState = 5;
  ASSERT_EQ(WriteOutputsFile(), noErr);

  Select({0, 3});
  UngroupSelectedOutputs();
  SetSelectedFaderPolarity(false);
  EXPECT_FALSE(GetOutputRecord(3)->flags & kOutputFaderNegative);
  ApplyDefinedOutput(2, OutputChannel{});
  ASSERT_EQ(ReadOutputsFile(false), noErr);
  EXPECT_EQ(GetOutputRecord(1)->vibratoState, 0u);
  EXPECT_EQ(Links(0), (std::vector<int>{0, 4, 1}));
  EXPECT_EQ(Links(3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(GetOutputRecord(0)->groupNumber, 1);
  EXPECT_EQ(GetOutputRecord(3)->groupNumber, 1);
  EXPECT_TRUE(GetOutputRecord(0)->flags & kOutputFaderNegative);
  const OutputChannel* kept = GetOutputRecord(2);
  EXPECT_EQ(kept->playReset, 0x91);
  EXPECT_EQ(kept->vibratoDepth, 150);
  EXPECT_EQ(kept->vibratoDelta, -40);
  EXPECT_EQ(kept->startProgram, kNoProgram);
  EXPECT_TRUE(kept->options & kOutputLockNotes);
}

// The engine's vibrato state of the output takes its new settings.
std::vector<OutputChannel> gVibratoSetups;

TEST_F(OutputEdits, ADefinedOutputsVibratoStateTakesTheNewSettings) {
  MakeOutputs(3, 0);
  const AudioEngineHooks saved = gAudioEngine;
  gVibratoSetups.clear();
  gAudioEngine.SetupOutputVibrato = [](OutputChannel* output) {
    gVibratoSetups.push_back(*output);
    return noErr;
  };
  OutputChannel defined = *GetOutputRecord(1);
  defined.playReset = 0x80 | 0x10;
  defined.vibratoDepth = 120;
  defined.vibratoDuration = 48;
  ApplyDefinedOutput(1, defined);
  gAudioEngine = saved;
  ASSERT_EQ(gVibratoSetups.size(), 1u);
  EXPECT_EQ(gVibratoSetups[0].playReset, 0x90);
  EXPECT_EQ(gVibratoSetups[0].vibratoDepth, 120);
  EXPECT_EQ(gVibratoSetups[0].vibratoDuration, 48);
}

}  // namespace

namespace {

// The same edits on a whole song, saved and read back as a document.
class OutputEditsDocument : public DocumentSong {};

TEST_F(OutputEditsDocument, AGroupAndADefinedOutputComeBackWithTheSavedSong) {
  BuildSong();
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  GetOutputRecord(0)->flags |= kOutputSelected;
  GetOutputRecord(1)->flags |= kOutputSelected;
  GroupSelectedChannels();
  SetSelectedFaderPolarity(true);
  OutputChannel defined = *GetOutputRecord(1);
  defined.playReset = 0x80 | 0x10 | 0x04;
  defined.bendRange = 12;
  defined.vibratoDepth = 300;
  defined.vibratoDelta = -40;
  defined.startProgram = kNoProgram;
  std::memcpy(defined.name, "\x04Lead", 5);
  ApplyDefinedOutput(1, defined);

  const std::string path = MakeTestFolder("output_edits_document") + "/song.ksd";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  ASSERT_EQ(gMainOutputCount, 2);
  const OutputChannel* first = GetOutputRecord(0);
  const OutputChannel* second = GetOutputRecord(1);
  EXPECT_EQ(first->groupNext, 2);
  EXPECT_EQ(second->groupPrevious, 1);
  EXPECT_TRUE(first->options & kOutputInGroup);
  EXPECT_TRUE(second->flags & kOutputFaderNegative);
  EXPECT_EQ(second->playReset, 0x94);
  EXPECT_EQ(second->bendRange, 12);
  EXPECT_EQ(second->vibratoDepth, 300);
  EXPECT_EQ(second->vibratoDelta, -40);
  EXPECT_EQ(second->startProgram, kNoProgram);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second->name + 1), second->name[0]), "Lead");
}

}  // namespace
