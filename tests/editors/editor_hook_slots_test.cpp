// What the editors answer through the lower layers' hook records once they
// are wired: the ruler counts audio time while the editor's axis counts
// sample frames, a record track made anew is counted with the tracks already
// armed (and a section's tracks still to be made never are), and the rows
// the lane selection starts from, and the drum names an instrument file
// written for a port carries. Each case fails with the stand-in's answer.
// The wiring is given back after each test.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/window_layout.h"
#include "midi/files/instrument_files.h"
#include "midi/files/program_names.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/program_name_lists.h"
#include "editors/editor_time_axis.h"
#include "editors/wiring.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/time_ruler.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "tests/editors/editor_wiring_kept.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"

namespace {

class EditorHookSlots : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(4);
    WireEditors();
  }
  void TearDown() override {
    SetEditorZoom(kRestZoomLevel, 0.0);
    gRulerUnit = kRulerBars;
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    gCurrentEditorTrackSlot = 0;
    gTrackRowMask = 0;
    kept_.Restore();
    TrackSong::TearDown();
  }

  static uint8_t Armed(int32_t index) { return GetTrackByIndex(index)->stateFlags & kTrackStateArmed; }

  // Rows showing the tracks in order, each a track's row.
  static void MakeRows(std::initializer_list<uint8_t> tracks) {
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    ASSERT_NE(slots, nullptr);
    for (int16_t slot = 0; slot < kEditorTrackSlotCount; ++slot) slots[slot] = EditorTrackSlot{};
    int16_t row = 0;
    for (uint8_t number : tracks) slots[row++].trackNumber = number;
    RestoreEditorTrackSlots(state);
    gEditorTrackSlotCount = row;
  }

  static constexpr int16_t kRestZoomLevel = 4;
  EditorWiringKept kept_;
};

// The ruler's unit follows the axis: sample frames at a negative zoom
// level, bars again when zoomed back out to clocks.
TEST_F(EditorHookSlots, TheRulerCountsAudioTimeWhileTheAxisCountsSampleFrames) {
  gCurrentSection->lastBarLow = 4;
  gCurrentSection->lastBarHigh = 0;
  SetEditorZoom(-3, 0.0);
  ASSERT_TRUE(EditorAxisCountsSamples());
  EXPECT_TRUE(gEditors.ShowsAudioTime());
  UpdateTimeRuler();
  EXPECT_EQ(gRulerUnit, kRulerSamples);
  SetEditorZoom(kRestZoomLevel, 0.0);
  EXPECT_FALSE(gEditors.ShowsAudioTime());
  UpdateTimeRuler();
  EXPECT_NE(gRulerUnit, kRulerSamples);
}

// A take that stayed empty on the record track is made again; a second
// armed track keeps the section recording two tracks.
TEST_F(EditorHookSlots, AMadeRecordTrackCountsWithTheTracksAlreadyArmed) {
  GetTrackByIndex(2)->stateFlags |= kTrackStateArmed;
  gCurrentSection->recordTrack = 1;
  gCurrentSection->hasRecordTrack = 1;
  SetCurrentTrackIndex(1);
  InitDefaultTrack(nullptr);
  EXPECT_NE(Armed(1), 0);
  EXPECT_NE(Armed(2), 0);
  EXPECT_EQ(gCurrentSection->hasRecordTrack, 2);
  EXPECT_EQ(gCurrentSection->recordTrack, 1);
}

// A section made again over a block whose old tracks were armed: while the
// first track (the record track) is made, the others still hold the old
// bytes; none of them may count, nor stay armed.
TEST_F(EditorHookSlots, TracksStillToBeMadeNeverCountAsArmed) {
  for (int32_t i = 0; i < 4; ++i) GetTrackByIndex(i)->stateFlags |= kTrackStateArmed;
  gCurrentSection->recordTrack = 0;
  ResetSectionTracks(4);
  ASSERT_EQ(gCurrentSection->trackCount, 4);
  EXPECT_NE(Armed(0), 0);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(Armed(i), 0) << "track " << i;
  EXPECT_EQ(gCurrentSection->hasRecordTrack, 1);
  EXPECT_EQ(gCurrentSection->recordTrack, 0);
}

// The row a lane selection starts from: the current row while it is shown
// selected, else the first selected one; asked for rows with subsection
// references, the first selected track's row whose track holds some.
TEST_F(EditorHookSlots, TheFirstSelectedRowIsTheCurrentOneOrTheFirstThatQualifies) {
  MakeRows({0, 1, 2});
  GetTrackByIndex(2)->subsectionRefCount = 1;
  struct Case {
    uint32_t mask;
    int16_t current;
    bool withReferences;
    int16_t expected;
  };
  const Case cases[] = {
      {0b110, 0, false, 1},  // the current row is not selected
      {0b111, 0, false, 0},  // it is
      {0b110, 0, true, 2},   // row 1's track holds no reference
      {0b111, 0, true, 0},   // the current row is selected: it, references or not
      {0b100, 2, true, 2},
      {0b011, 1, true, 1},   // none qualifies: the current row
      {0b000, 1, false, 1},
  };
  for (const Case& c : cases) {
    gTrackRowMask = c.mask;
    gCurrentEditorTrackSlot = c.current;
    EXPECT_EQ(gEditorLanes.FirstSelectedEditorRow(c.withReferences), c.expected)
        << "mask " << c.mask << " current " << c.current << " references " << c.withReferences;
  }
}

// Resetting the lane selection starts again from the current track: the row
// showing it becomes current and only the selected tracks' rows are shown
// selected, whatever the mask held.
TEST_F(EditorHookSlots, ResettingTheLaneSelectionStartsFromTheCurrentTrack) {
  MakeRows({0, 1, 2});
  gCurrentEditorTrackSlot = 0;
  gTrackRowMask = 0b011;
  SelectTrackRange(2, 2);
  gCurrentTrackNumber = 2;
  gEditorLanes.ResetEditorSlotSelection();
  EXPECT_EQ(gCurrentEditorTrackSlot, 2);
  EXPECT_EQ(gTrackRowMask, 0b100u);
}

// An instrument file written for a port carries, as its note names, the
// drum names of the set the port's instrument uses (master and custom
// names), under the set's name; a port with no set, or whose set is gone,
// writes none. Read back, the names replace the set of that name, the
// instrument follows the replacement, and writing again gives the same.
TEST_F(EditorHookSlots, AnInstrumentFileCarriesThePortsDrumNamesAndReadsBackToTheSame) {
  constexpr uint8_t kKind = 21;
  constexpr int16_t kKit = 300, kOtherKit = 301, kGoneKit = 302;
  const std::string folder = MakeTestFolder("drum_note_names");
  const int16_t prefsBefore = gPrefsResFile;
  gPrefsResFile = CreateResourceFile(folder + "/prefs.rsrc");
  ASSERT_GE(gPrefsResFile, 0);
  // The master list: entry 0 is the no-name entry.
  std::vector<uint8_t> master(2);
  const uint16_t masterCount = 3;
  std::memcpy(master.data(), &masterCount, sizeof masterCount);
  for (const std::string name : {"  Unknown", "Bass Drum-1", "Snare Drum-1"}) {
    master.push_back(uint8_t(name.size()));
    master.insert(master.end(), name.begin(), name.end());
  }
  Handle masterList = 0;
  ASSERT_EQ(TbHandleFromBytes(master.data(), &masterList, int32_t(master.size())), noErr);
  TbResourceAdd(masterList, kMasterDrumNamesType, kMasterDrumNamesId, nullptr);
  // The kit: 36 the master's bass drum, 38 its snare, 39 a custom name.
  std::vector<uint8_t> kit = StoredDrumSetOf({{36, 1}, {38, 2}, {39, kCustomDrumNameBase}});
  const uint16_t customCount = 1;
  std::memcpy(kit.data(), &customCount, sizeof customCount);
  std::vector<uint8_t> custom(size_t(CustomDrumNameEntrySize(5)), 0);
  std::memcpy(custom.data() + kCustomDrumNameLead, "\x05" "Cajon", 6);
  kit.insert(kit.end(), custom.begin(), custom.end());
  AddStoredDrumSet(kKit, "Studio Kit", kit);
  AddStoredDrumSet(kOtherKit, "Other Kit", StoredDrumSetOf({{40, 2}}));
  ASSERT_EQ(AddDrumSetForOutput(kOtherKit, PortInstrumentKey(kKind, 4)), noErr);
  ASSERT_EQ(AddDrumSetForOutput(kKit, PortInstrumentKey(kKind, 3)), noErr);
  ASSERT_EQ(AddDrumSetForOutput(kGoneKit, PortInstrumentKey(kKind, 6)), noErr);

  const auto noteNames = [&](uint8_t port) {
    const std::string path = folder + "/written.ins";
    WriteFileBytes(path, "");
    const FileSpec spec = SpecOfPath(path);
    EXPECT_EQ(OpenSpecAsCurrentFile(&spec), noErr);
    EXPECT_EQ(WriteInstrumentFile(kKind, port), noErr);
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    const std::string text = ReadFileBytes(path);
    const std::string from = ".Note Names\n\n", to = ".Instrument Definitions\n";
    const size_t start = text.find(from), end = text.find(to);
    if (start == std::string::npos || end == std::string::npos || end < start) return std::string("(no sections)");
    return text.substr(start + from.size(), end - start - from.size());
  };
  const std::string kitLines = "[Studio Kit]\n36=Bass Drum-1\n38=Snare Drum-1\n39=Cajon\n";
  EXPECT_EQ(noteNames(3), kitLines);
  EXPECT_EQ(noteNames(4), "[Other Kit]\n40=Snare Drum-1\n");
  EXPECT_EQ(noteNames(5), "") << "no entry for the port";
  EXPECT_EQ(noteNames(6), "") << "the port's set is gone: no other set's names";

  // Read back: the set of that name is replaced and port 3 follows it.
  noteNames(3);
  const FileSpec spec = SpecOfPath(folder + "/written.ins");
  ASSERT_EQ(OpenFileSpec(&spec, kOpenRead, &gCurrentFile), noErr);
  EXPECT_EQ(ReadInstrumentFile(), noErr);
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  FreeProgramNameList(&gProgramNameList, true);
  DrumInstrumentEntry entry{};
  ASSERT_GE(FindDrumSetForOutput(0, PortInstrumentKey(kKind, 3), 0, &entry), 0);
  EXPECT_NE(entry.setId, kKit);
  EXPECT_EQ(noteNames(3), kitLines);

  TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = prefsBefore;
}

}  // namespace
