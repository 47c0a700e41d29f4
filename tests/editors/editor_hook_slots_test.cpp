// What the editors answer through the lower layers' hook records once they
// are wired: the ruler counts audio time while the editor's axis counts
// sample frames, a record track made anew is counted with the tracks already
// armed (and a section's tracks still to be made never are), and the rows
// the lane selection starts from. Each case fails with the stand-in's
// answer. The wiring is given back after each test.
#include <gtest/gtest.h>

#include <initializer_list>

#include "docs/window_layout.h"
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
#include "tests/model/track_song_fixture.h"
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

}  // namespace
