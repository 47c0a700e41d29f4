// Program Names to Tracks on a song of five tracks: each selected track is
// renamed after its program's name in the program-name list of its
// destination and channel, or after its instrument when the program has no
// name, a track that plays through an output takes that output's program
// and the list of the bank it received, the tracks not selected keep their
// names, and one Undo gives every name back.
#include "editors/track_program_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "midi/files/program_names.h"
#include "midi/wiring.h"
#include "docs/window_layout.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/track_names.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/pascal_text.h"
#include "tests/support/string_lists.h"
#include "ui/editor_slot_state.h"

namespace {

// Every list and output the tests make is addressed to this port, and so are the tracks, so a list
// matches a track by destination unless its bank or the track's chosen list decides otherwise.
constexpr uint8_t kPort = 3;
// Marks a track's listProgram as unset; real programs here are small indices into a list's names,
// counted from 0.
constexpr uint8_t kNoProgramChange = 255;
constexpr int32_t kTracks = 5;

// A track name as shown: the blank padding dropped.
std::string ShownName(const Track* track) {
  // The name field has a fixed length, so it is read by length and not up to a terminator. For a
  // name of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0, and the result is
  // empty.
  std::string name(reinterpret_cast<const char*>(track->name), kTrackNameLength);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// Holds five tracks that share one destination and channel and start without a program, so each
// test sets only the programs, outputs and lists that decide its names.
class ProgramNamesToTracks : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    MakeSong(kTracks);
    // The undo store has to exist before a rename, since the tests take the change back through
    // it.
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    for (int32_t i = 0; i < kTracks; ++i) {
      Track* t = TrackAt(i);
      t->number = uint8_t(i);
      // The map is the identity, so a track's number and its index are the same and Select can
      // take either.
      gTrackNumberMap[i] = uint8_t(i);
      t->deviceType = kDeviceTypeRewire;
      t->outputPort = kPort;
      t->channel = 0;
      t->listProgram = kNoProgramChange;
      // The name counts from 1 while the index counts from 0: the track at index 2 starts as
      // "Track 3", which is what an unchanged or undone name is compared with.
      SetTrackName(t, P("Track " + std::to_string(i + 1)).data());
    }
    SetCurrentTrackIndex(0);
  }
  void TearDown() override {
    // Undo records and name lists go before the base class takes the song down. The loop includes
    // slot gUndoLevels itself, so it visits one slot more than the number of levels.
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    FreeProgramNameList(&gProgramNameList, true);
    TrackSong::TearDown();
  }

  // A list of the tracks' destination for every channel, with the names.
  static uint16_t AddList(const std::string& name, const std::vector<std::string>& names, uint16_t bank = 0) {
    // The destination globals are set before the entry is added, so that the new list belongs to
    // the tracks' destination.
    gProgramDestinationType = kDeviceTypeRewire;
    gProgramDestinationPort = kPort;
    int32_t index = -1;
    EXPECT_FALSE(AddProgramNameEntry(0xFFFF, &index, P(name).data()));
    if (bank != 0) EXPECT_EQ(SetStandardBankSelect(index, bank), noErr);
    ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[index];
    // The entry owns its names handle: the one it was made with is released before the new list
    // replaces it, or it would leak.
    TbHandleDispose(entry.names);
    entry.names = StringListOf(names);
    return entry.listId;
  }

  // Writes a Pascal string: the length byte first, then the characters without a terminator.
  // Nothing checks the length, so the name must fit the output's field.
  static void NameOutput(OutputChannel* output, const std::string& name) {
    output->name[0] = uint8_t(name.size());
    std::memcpy(output->name + 1, name.data(), name.size());
  }
  // Output `index` sends to the tracks' destination on channel 1.
  static OutputChannel* OutputOnTheDestination(int32_t index) {
    OutputChannel* output = GetOutputRecord(index);
    // Bit 0 turns on slot 0 alone, the one filled in below.
    output->slotMask = 1;
    output->slotType[0] = kDeviceTypeRewire;
    output->slotPort[0] = kPort;
    output->slotChannel[0] = 0;
    return output;
  }
  // Sets one bit for each track number, eight to a byte, and the lowest and highest number as
  // bounds: {1, 2} gives byte 0 the value 0x06, first 1 and last 2. The list must not be empty, as
  // the minimum and maximum are dereferenced.
  static void Select(std::initializer_list<int32_t> numbers) {
    gTrackSelection = TrackSelection{};
    for (int32_t n : numbers) gTrackSelection.bits[n / 8] |= uint8_t(1u << (n % 8));
    gTrackSelection.first = uint8_t(*std::min_element(numbers.begin(), numbers.end()));
    gTrackSelection.last = uint8_t(*std::max_element(numbers.begin(), numbers.end()));
  }
};

TEST_F(ProgramNamesToTracks, SelectedTracksTakeTheirProgramsOrInstrumentsNamesAndOneUndoGivesThemBack) {
  // A program is the index into this list: 0 is "Piano", 2 "Organ", 5 "Strings Pad", and 1, 3 and
  // 4 are there but empty. Program 9 lies past its six names.
  const std::vector<std::string> general = {"Piano", "", "Organ", "", "", "Strings Pad"};
  AddList("General", general);
  MakeOutputs(3, 0);
  OutputChannel* strings = OutputOnTheDestination(0);
  NameOutput(strings, "Strings Out");
  strings->startProgram = 1;  // a program the list names with nothing
  OutputChannel* pad = OutputOnTheDestination(1);
  NameOutput(pad, "Pad Out");
  pad->startProgram = 5;
  OutputChannel* brass = OutputOnTheDestination(2);
  NameOutput(brass, "Brass Out");
  brass->startProgram = kNoProgram;

  struct Case {
    const char* what;
    int32_t track;
    int32_t output;   // -1: the track plays to its own destination
    uint8_t program;  // the track's own, for a track without an output
    std::string expected;
  };
  const Case cases[] = {
      {"a named program", 0, -1, 2, general[2]},
      {"an unnamed program on an output: the output's name", 1, 0, 0, "Strings Out"},
      {"a program past the list's end, no instrument name: unchanged", 2, -1, 9, "Track 3"},
      {"an output's program wins over the track's own", 3, 1, 0, general[5]},
      {"no program change on an output: the output's name", 4, 2, 0, "Brass Out"},
  };
  // Only tracks without an output get a program of their own; the others keep kNoProgramChange
  // from SetUp, so the program they show afterwards can only come from the output.
  for (const Case& c : cases) {
    Track* t = TrackAt(c.track);
    if (c.output >= 0) {
      OnOutput(c.track, c.output);
    } else {
      t->listProgram = c.program;
    }
  }
  Select({0, 1, 2, 3, 4});

  SetTrackNamesFromPrograms();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownName(TrackAt(c.track)), c.expected);
  }
  EXPECT_EQ(TrackAt(3)->listProgram, 5);  // copied from its output

  // Checked first because the current undo record is dereferenced next. A single UndoLastStep then
  // has to bring back all five names.
  ASSERT_TRUE(CanUndo());
  EXPECT_EQ(GetCurrentUndoRecord()->kind, kUndoKindNamesToTracks);
  UndoLastStep();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownName(TrackAt(c.track)), "Track " + std::to_string(c.track + 1));
  }
}

TEST_F(ProgramNamesToTracks, OnlySelectedTracksAreRenamed) {
  AddList("General", {"Piano", "Bass"});
  // Programs alternate 0, 1, 0, 1, 0, so tracks 0, 3 and 4 also have a named program and would
  // change if the selection were ignored.
  for (int32_t i = 0; i < kTracks; ++i) TrackAt(i)->listProgram = uint8_t(i % 2);
  Select({1, 2});
  SetTrackNamesFromPrograms();
  EXPECT_EQ(ShownName(TrackAt(0)), "Track 1");
  EXPECT_EQ(ShownName(TrackAt(1)), "Bass");
  EXPECT_EQ(ShownName(TrackAt(2)), "Piano");
  EXPECT_EQ(ShownName(TrackAt(3)), "Track 4");
  EXPECT_EQ(ShownName(TrackAt(4)), "Track 5");
}

// Both lists serve the same destination and channels and both tracks use program 0, so the list a
// track has chosen is the only thing that can tell "One" from "Uno".
TEST_F(ProgramNamesToTracks, TheTracksChosenListServesBeforeTheFirstOfItsChannel) {
  AddList("First", {"One"});
  const uint16_t chosen = AddList("Chosen", {"Uno"});
  TrackAt(0)->listProgram = 0;
  TrackAt(1)->listProgram = 0;
  TrackAt(1)->programNamesCode = chosen;
  Select({0, 1});
  SetTrackNamesFromPrograms();
  EXPECT_EQ(ShownName(TrackAt(0)), "One");
  EXPECT_EQ(ShownName(TrackAt(1)), "Uno");
}

// Bank 1's list is added first and would win by order alone, so "High Piano" shows that the
// received bank decided. The rename also stores the list's id in the track and in its output, and
// Undo must return both to 0.
TEST_F(ProgramNamesToTracks, ABankAnOutputReceivedPicksTheListOfThatBankAndUndoPutsTheListsBack) {
  AddList("Bank 1", {"Low Piano"}, 1);
  const uint16_t bank2 = AddList("Bank 2", {"High Piano"}, 2);
  MakeOutputs(1, 0);
  OutputChannel* output = OutputOnTheDestination(0);
  output->startProgram = 0;
  output->bankWord = 2;
  output->bankFlags = kOutputBankLsbReceived;
  OnOutput(0, 0);
  Select({0});
  SetTrackNamesFromPrograms();
  EXPECT_EQ(ShownName(TrackAt(0)), "High Piano");
  EXPECT_EQ(TrackAt(0)->programNamesCode, bank2);
  EXPECT_EQ(GetOutputRecord(0)->programListId, bank2);

  UndoLastStep();
  EXPECT_EQ(ShownName(TrackAt(0)), "Track 1");
  EXPECT_EQ(TrackAt(0)->programNamesCode, 0);
  EXPECT_EQ(GetOutputRecord(0)->programListId, 0);
}

TEST_F(ProgramNamesToTracks, WithoutANumberTheFirstSelectedEditorRowsTrackShowsItsProgram) {
  MakeOutputs(2, 0);  // output i has program i
  OnOutput(0, 0);
  OnOutput(1, 1);
  struct Case {
    const char* what;
    bool lanes;
    int32_t expectedTrack;
  };
  // The first case selects track 1 but expects track 0, so the editor row has to win over the
  // selection; the second has no rows and falls back to the selected track.
  for (const Case& c : {Case{"the editor's second row, showing the first track", true, 0},
                        Case{"no editor rows: the first selected track", false, 1}}) {
    SCOPED_TRACE(c.what);
    // Both programs are cleared on each pass, or the first case's result would still be there in
    // the second.
    TrackAt(0)->listProgram = kNoProgramChange;
    TrackAt(1)->listProgram = kNoProgramChange;
    Select({1});
    if (c.lanes) {
      gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
      ASSERT_NE(gEditorTrackSlots, 0u);
      auto* slots = static_cast<EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots));
      slots[0].trackNumber = 1;
      slots[1].trackNumber = 0;
      gEditorTrackSlotCount = 2;
      gCurrentEditorTrackSlot = 0;
      gTrackRowMask = 0x2;  // the second row alone
    }
    ShowProgramOfTrack(-1);
    const int32_t other = 1 - c.expectedTrack;
    // Output i has program i and serves track i, so one number is the expected track, its program
    // and the current output.
    EXPECT_EQ(TrackAt(c.expectedTrack)->listProgram, c.expectedTrack);
    EXPECT_EQ(TrackAt(other)->listProgram, kNoProgramChange);
    EXPECT_EQ(gCurrentOutputIndex, c.expectedTrack);
    // The rows are released and the globals zeroed at the end of the pass, because the second case
    // depends on finding no editor rows.
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    gCurrentEditorTrackSlot = 0;
    gTrackRowMask = 0;
  }
}

TEST_F(ProgramNamesToTracks, ADamagedNamesListNamesNothing) {
  AddList("General", {"Piano"});
  // The count promises 40 names; the block holds one.
  ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[0];
  // Program 30 is below the promised count of 40 but beyond the single name stored, so a check
  // against the count alone would read past the block. Program 0 must still give its name.
  TbHandleDispose(entry.names);
  entry.names = StringListOf({"Piano"}, 39);
  TrackAt(0)->listProgram = 30;
  Str255 name;
  EXPECT_EQ(GetProgramNameForTrack(30, name), nullptr);
  EXPECT_EQ(Text(GetProgramNameForTrack(0, name)), "Piano");
  Select({0});
  SetTrackNamesFromPrograms();
  EXPECT_EQ(ShownName(TrackAt(0)), "Track 1");
}

}  // namespace
