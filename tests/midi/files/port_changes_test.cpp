// Change Ports without its dialog: which destinations count as missing,
// the port proposed for a missing one by the characters of its name, the
// rows gathered from a song, and the mapping applied through the outputs,
// the tracks and the metronome, undone in one step.
#include "midi/files/port_changes.h"

#include <gtest/gtest.h>

#include <memory>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_names.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/wiring.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "model/program_name_lists.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/port_table_entries.h"
#include "tests/support/test_env.h"

namespace {

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string PreferencesPathOf() {
  const FileSpec* spec = GetPreferencesFileSpec();
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

class PortChanges : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    ports_ = std::make_unique<ScopedPortTable>();
    savedClick_ = gClickSettings;
    savedDefault_ = {gDefaultDeviceType, gDefaultPort};
    ASSERT_NE(gMidiPorts, 0u);
    MakeSong(4);
    ClearPortChangeRows();
    gPortChangeOptions = 0;
  }
  void TearDown() override {
    ClearPortChangeRows();
    ports_.reset();
    gClickSettings = savedClick_;
    gDefaultDeviceType = savedDefault_.type;
    gDefaultPort = savedDefault_.port;
    TrackSong::TearDown();
  }

  // Entry `index` named `name`, present (with an open handle) or absent;
  // the hash is made from the index so that every entry has its own.
  static void SetPort(int32_t index, const char* name, bool present) {
    SetPortTableEntry(index, name, present, uint32_t(0x5000 + index));
  }
  // The song of the common case: port 0 "[A]" is gone, "B" and "A2" are here.
  static void ThreePorts() {
    SetPort(0, "[A]", false);
    SetPort(1, "B", true);
    SetPort(2, "A2", true);
  }
  static void OnPort(OutputChannel* output, uint8_t port, uint8_t channel) {
    output->slotType[0] = kDeviceTypeMidiPort;
    output->slotPort[0] = port;
    output->slotChannel[0] = channel;
    output->slotMask = 1;
  }

 private:
  std::unique_ptr<ScopedPortTable> ports_;
  ClickSettings savedClick_{};
  DestinationPair savedDefault_{};
};

TEST_F(PortChanges, TheClosestPresentPortIsFoundByTheCharactersOfTheName) {
  ThreePorts();
  SetPort(3, "Kestel Loopback 1", true);
  SetPort(4, "Kestel Loopback 2", true);
  struct Case {
    const char* label;
    bool found;
    int32_t index;
  };
  const Case cases[] = {
      {"[A]", true, 2},                      // "A2": distance 1, below the limit 2; "B" is 2 away
      {"[B]", true, 1},                      // the same name: distance 0 ends the search
      {"[Q]", false, -1},                    // "B" is 2 away, not below the limit
      {"[Kestel Loopbak 1]", true, 3},       // one "c" more is 1; the other loopback is 3 away
      {"[Kestel Loopback 3]", true, 3},      // both loopbacks 2 away: the first wins
      {"[]", false, -1},                     // nothing left of the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Str255 label;
    label[0] = uint8_t(std::strlen(c.label));
    std::memcpy(label + 1, c.label, label[0]);
    DestinationPair pair{};
    EXPECT_EQ(FindClosestPortByName(label, &pair), c.found);
    if (c.found) EXPECT_EQ(pair, (DestinationPair{kDeviceTypeMidiPort, uint8_t(c.index)}));
  }
}

TEST_F(PortChanges, MissingDestinationsAreTheAbsentPortsAndTheBracketedLabels) {
  ThreePorts();
  struct Case {
    uint8_t type, port;
    bool missing;
    const char* label;
  };
  const Case cases[] = {
      {kDeviceTypeMidiPort, 0, true, "[A]"},
      {kDeviceTypeMidiPort, 1, false, "B"},
      {kDeviceTypeMidiPort, 2, false, "A2"},
      {2, 0, false, nullptr},              // old kinds 0-3, 9, 10 are never missing
      {9, 0, false, nullptr},
      {kDeviceTypeOff, 0, false, nullptr},
      {23, 0, true, nullptr},              // an audio kind without its driver
      {kDeviceTypeSoftSynth, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.port));
    Str255 label{};
    EXPECT_EQ(IsDestinationMissing(c.type, c.port, label), c.missing);
    if (c.label != nullptr) EXPECT_EQ(Text(label), c.label);
  }
}

TEST_F(PortChanges, GatheringOffersEachMissingDestinationOnceWithItsProposal) {
  ThreePorts();
  MakeOutputs(3, 1);
  OnPort(GetOutputRecord(0), 0, 0);
  OnPort(GetOutputRecord(1), 1, 1);
  OnPort(GetOutputRecord(2), 0, 2);
  TrackAt(0)->deviceType = kDeviceTypeMidiPort;
  TrackAt(0)->outputPort = 0;
  uint32_t types = 0;
  EXPECT_EQ(HasMissingDestinations(&types), 1);
  EXPECT_EQ(types, 1u << kDeviceTypeMidiPort);

  EXPECT_EQ(GatherMissingDestinations(), 1);
  EXPECT_EQ(OldPortPair(0), (DestinationPair{kDeviceTypeMidiPort, 0}));
  EXPECT_EQ(NewPortPair(0), (DestinationPair{kDeviceTypeMidiPort, 2}));
  EXPECT_EQ(Text(GatheredRowLabel(0)), "[A]");
  EXPECT_EQ(OldPortPair(1), (DestinationPair{kDeviceTypeOff, 0}));
  ASSERT_EQ(ExtraDestinationCount(), 1);
  EXPECT_EQ(Text(GetExtraDestination(0)->name), "[A]");
}

TEST_F(PortChanges, NineMissingDestinationsGiveEightRows) {
  ThreePorts();
  MakeOutputs(9, 0);
  for (int32_t n = 0; n < 9; ++n) {
    const std::string name = "[Gone " + std::to_string(n) + "]";
    SetPort(3 + n, name.c_str(), false);
    OnPort(GetOutputRecord(n), uint8_t(3 + n), 0);
  }
  EXPECT_EQ(HasMissingDestinations(nullptr), 9);
  EXPECT_EQ(GatherMissingDestinations(), kPortChangeRows);
  for (int32_t row = 0; row < kPortChangeRows; ++row)
    EXPECT_EQ(OldPortPair(row), (DestinationPair{kDeviceTypeMidiPort, uint8_t(3 + row)}));
}

TEST_F(PortChanges, ARowThatKeepsItsPairEndsTheLookupWithoutChange) {
  SetOldPortPair(0, {kDeviceTypeMidiPort, 4});
  SetNewPortPair(0, {kDeviceTypeMidiPort, 4});
  SetOldPortPair(1, {kDeviceTypeMidiPort, 4});
  SetNewPortPair(1, {kDeviceTypeMidiPort, 6});
  SetOldPortPair(2, {kDeviceTypeMidiPort, 5});
  SetNewPortPair(2, {kDeviceTypeMidiPort, 7});
  uint8_t type = kDeviceTypeMidiPort, port = 4;
  EXPECT_EQ(MapPortPair(&type, &port), -1);
  EXPECT_EQ(port, 4);
  EXPECT_EQ(gDocumentDirty, 0);
  port = 5;
  EXPECT_EQ(MapPortPair(&type, &port), 2);
  EXPECT_EQ(port, 7);
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(PortChanges, TheMappingReachesOutputsTracksAndTheMetronomeAndUndoesInOneStep) {
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  ThreePorts();
  MakeOutputs(2, 1);
  OnPort(GetOutputRecord(0), 0, 0);
  OnPort(GetOutputRecord(1), 1, 1);
  SetOutputName(GetOutputRecord(0), PStringLiteral("Lead"));
  OnOutput(0, 0);
  TrackAt(1)->deviceType = kDeviceTypeMidiPort;
  TrackAt(1)->outputPort = 0;
  gClickSettings.deviceType = kDeviceTypeMidiPort;
  gClickSettings.port = 0;
  GatherMissingDestinations();

  EXPECT_TRUE(ApplyPortChanges(true, false));
  const OutputChannel* moved = GetOutputRecord(0);
  EXPECT_EQ(moved->slotPort[0], 2);
  EXPECT_EQ(moved->slotPortId[0], 0x5002);
  EXPECT_EQ(Text(moved->name), "A2-1");
  EXPECT_EQ(GetOutputRecord(1)->slotPort[0], 1);  // B was here all along
  EXPECT_EQ(TrackAt(1)->outputPort, 2);
  EXPECT_EQ(gClickSettings.port, 2);
  EXPECT_EQ(gMetronomePortId, 0x5002);
  EXPECT_EQ(gDocumentDirty, 1);

  UndoLastStep();
  EXPECT_EQ(GetOutputRecord(0)->slotPort[0], 0);
  EXPECT_EQ(Text(GetOutputRecord(0)->name), "Lead-1");
  EXPECT_EQ(TrackAt(1)->outputPort, 0);
}

TEST_F(PortChanges, OnlySelectedOutputsAllGoToTheFirstRowsNewPort) {
  ThreePorts();
  MakeOutputs(3, 0);
  OnPort(GetOutputRecord(0), 0, 0);
  OnPort(GetOutputRecord(1), 1, 1);
  OnPort(GetOutputRecord(2), 1, 2);
  GetOutputRecord(0)->flags |= kOutputSelected;
  GetOutputRecord(1)->flags |= kOutputSelected;
  SetNewPortPair(0, {kDeviceTypeMidiPort, 2});
  gPortChangeOptions = kChangeOnlySelected;
  gClickSettings.deviceType = kDeviceTypeMidiPort;
  gClickSettings.port = 1;
  EXPECT_TRUE(ApplyPortChanges(false, false));
  EXPECT_EQ(GetOutputRecord(0)->slotPort[0], 2);
  EXPECT_EQ(GetOutputRecord(1)->slotPort[0], 2);
  EXPECT_EQ(GetOutputRecord(2)->slotPort[0], 1);
  EXPECT_EQ(gClickSettings.port, 1);  // the program's destinations stay
}

TEST_F(PortChanges, AFreeChannelIsTheFirstThatNoTrackOrAudioOutputUses) {
  MakeOutputs(64, 0);
  constexpr Handle kSomeAudioData = 1;  // only looked at, never freed
  for (int32_t n = 0; n < 64; ++n) {
    OnPort(GetOutputRecord(n), 1, uint8_t(n));
    GetOutputRecord(n)->audioData = kSomeAudioData;
  }
  EXPECT_EQ(FindFreeChannel(kDeviceTypeMidiPort, 1, true), -1);
  EXPECT_EQ(FindFreeChannel(kDeviceTypeMidiPort, 1, false), 64);
  EXPECT_EQ(gDefaultDeviceType, kDeviceTypeMidiPort);
  GetOutputRecord(5)->audioData = 0;
  GetOutputRecord(9)->audioData = 0;
  TrackAt(0)->deviceType = kDeviceTypeMidiPort;
  TrackAt(0)->outputPort = 1;
  TrackAt(0)->channel = 5;
  EXPECT_EQ(FindFreeChannel(kDeviceTypeMidiPort, 1, true), 9);
  for (int32_t n = 0; n < 64; ++n) GetOutputRecord(n)->audioData = 0;
}

}  // namespace

namespace {

// An audio destination that is missing again is proposed where the user
// sent it the last time, which the preferences remember by its label.
TEST_F(PortChanges, AMissingAudioDestinationIsProposedWhereItWentLastTime) {
  const std::string locks = MakeTestFolder("port_change_locks");
  setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
  ClosePreferencesResources();
  NativeFileDelete((PreferencesPathOf() + ".rsrc").c_str());
  UsePreferencesFileReadWrite();
  ASSERT_TRUE(OwnsPreferences());
  constexpr uint8_t kAudioWithoutDriver = 23;
  MakeOutputs(1, 0);
  GetOutputRecord(0)->slotType[0] = kAudioWithoutDriver;
  GetOutputRecord(0)->slotPort[0] = 3;
  GetOutputRecord(0)->slotMask = 1;
  gDefaultDeviceType = kDeviceTypeOff;
  gDefaultPort = 0;
  ASSERT_EQ(GatherMissingDestinations(), 1);
  EXPECT_EQ(NewPortPair(0), (DestinationPair{kDeviceTypeOff, 0}));  // nothing remembered: the default
  ThreePorts();
  SetNewPortPair(0, {kDeviceTypeMidiPort, 1});
  EXPECT_TRUE(ApplyPortChanges(false, false));
  EXPECT_EQ(GetOutputRecord(0)->slotType[0], kDeviceTypeMidiPort);

  GetOutputRecord(0)->slotType[0] = kAudioWithoutDriver;  // the song that names it, opened again
  GetOutputRecord(0)->slotPort[0] = 3;
  ClearPortChangeRows();
  ASSERT_EQ(GatherMissingDestinations(), 1);
  EXPECT_EQ(NewPortPair(0), (DestinationPair{kDeviceTypeMidiPort, 1}));
  ClosePreferencesResources();
}

}  // namespace

namespace {

// Program-name lists follow the change only when asked.
TEST_F(PortChanges, ProgramNameListsFollowWhenAsked) {
  ThreePorts();
  MakeOutputs(1, 0);
  gProgramNameList = TbHandleNewZeroed(2 * kProgramEntrySize);
  ASSERT_NE(gProgramNameList, 0u);
  auto* entries = static_cast<ProgramNameEntry*>(TbHandleDeref(gProgramNameList));
  constexpr Handle kSomeNames = 1;  // only looked at, never read
  for (int32_t n = 0; n < 2; ++n) {
    entries[n].deviceType = kDeviceTypeMidiPort;
    entries[n].port = 0;
  }
  entries[0].names = kSomeNames;  // the second entry is not in use
  SetOldPortPair(0, {kDeviceTypeMidiPort, 0});
  SetNewPortPair(0, {kDeviceTypeMidiPort, 2});
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    ApplyPortChanges(false, asked);
    EXPECT_EQ(entries[0].port, asked ? 2 : 0);
    EXPECT_EQ(entries[0].destinationId, asked ? 0x5002u : 0u);
    EXPECT_EQ(entries[1].port, 0);
  }
  entries[0].names = 0;
  DisposeHandleAndClear(&gProgramNameList);
}

}  // namespace

namespace {

// An output of the older kind that named a port by its number is looked at
// as the port it stands for today: its bracketed label alone does not make
// it missing.
TEST_F(PortChanges, AnOlderKindCountsAsThePortItStandsFor) {
  ThreePorts();
  PortTableEntry(1)->kind = kPortKindMidiOut;
  MakeOutputs(1, 0);
  OutputChannel* output = GetOutputRecord(0);
  output->slotType[0] = 6;
  output->slotPort[0] = 2;  // port number 2: "B", here
  output->slotMask = 1;
  EXPECT_EQ(HasMissingDestinations(nullptr), 0);
  output->slotPort[0] = 0;  // no number: the table's port 0, "[A]", gone
  EXPECT_EQ(HasMissingDestinations(nullptr), 1);
}

}  // namespace
