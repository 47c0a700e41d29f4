// Panes of mixer channels select channels, not tracks: a press in the lane
// of an aux bus's pane or of the master's selects that output alone (bit
// n - 1 for output n, aux bus n by its number from 1, the master after the
// last aux bus), clears the track selection and makes the output current;
// Shift adds the pane and its output; a rubber band crossing such panes adds
// their outputs and keeps the track it started on selected.
#include <gtest/gtest.h>

#include <vector>

#include "editors/lane_values.h"
#include "model/outputs_table_records.h"
#include "model/selection.h"
#include "tests/editors/note_editing_fixture.h"

namespace {

constexpr int32_t kMainOutputs = 2, kAuxBusses = 2;
constexpr int16_t kAuxPane = 1, kMasterPane = 2;
constexpr int32_t kShownAux = 1;  // pane 1 shows aux bus 1

class OutputPaneSelection : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    MakeOutputs(kMainOutputs, kAuxBusses);
    if (HasFatalFailure()) return;
    GiveHeaderBand(40);
    SelectTool(kToolArrow);
    gDataLaneTool = kDataToolArrow;
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    slots[kAuxPane].slotKind = uint8_t(kSlotFirstOutput + kShownAux);
    slots[kAuxPane].laneKind = kLaneAudioVolume;
    slots[kMasterPane].slotKind = kSlotMaster;
    slots[kMasterPane].laneKind = kLaneMasterVolume;
    RestoreEditorTrackSlots(state);
    gSelectedOutputMask = 0;
  }
  void TearDown() override {
    gDataLaneTool = kDataToolPencil;
    gSelectedOutputMask = 0;
    NoteEditing::TearDown();
  }
  void Click(int16_t pane, uint16_t modifiers = 0) { Press({kOrigin + 40, LaneMiddle(pane)}, {}, modifiers); }
  static bool AnyTrackSelected() {
    for (int32_t n = 0; n <= kMaxTrackNumber; ++n)
      if (IsSelectionBitSet(&gTrackSelection, n)) return true;
    return false;
  }
};

TEST_F(OutputPaneSelection, APressSelectsThePanesOutputAloneAndShiftAddsOne) {
  const uint32_t auxBit = 1u << (kShownAux - 1), masterBit = 1u << kAuxBusses;
  struct Case {
    const char* name;
    int16_t pane;
    uint16_t modifiers;
    uint32_t rows, outputs;
    bool tracks;
    int32_t currentOutput;  // -1: not a channel's pane
  };
  const Case cases[] = {
      {"the aux bus", kAuxPane, 0, 0b010, auxBit, false, kMainOutputs + kShownAux - 1},
      {"the master", kMasterPane, 0, 0b100, masterBit, false, kMainOutputs + kAuxBusses},
      {"the aux bus added", kAuxPane, kModifierShift, 0b110, auxBit | masterBit, false, kMainOutputs + kShownAux - 1},
      // A track's pane selects its track; the outputs stay as they were.
      {"a track", 0, 0, 0b001, auxBit | masterBit, true, -1},
      {"the master alone again", kMasterPane, 0, 0b100, masterBit, false, kMainOutputs + kAuxBusses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(c.pane, c.modifiers);
    EXPECT_EQ(gCurrentEditorTrackSlot, c.pane);
    EXPECT_EQ(gTrackRowMask & 0b111, c.rows);
    EXPECT_EQ(gSelectedOutputMask, c.outputs);
    EXPECT_EQ(AnyTrackSelected(), c.tracks);
    if (c.currentOutput >= 0) EXPECT_EQ(gCurrentOutputIndex, c.currentOutput);
  }
}

TEST_F(OutputPaneSelection, ARubberBandCrossingOutputPanesAddsTheirOutputs) {
  SelectTracksByTest(0, 0);
  const int16_t x0 = XOf(BarStart(2)), x1 = XOf(BarStart(2) + 2 * kQuarter);
  const int16_t y0 = RowMiddle(0, ShownPitch(6));
  // The pointer rests in each pane for a few readings.
  std::vector<POINT> path;
  for (const int16_t pane : {kAuxPane, kMasterPane}) path.insert(path.end(), 3, POINT{x1, LaneMiddle(pane)});
  Press({x0, y0}, path);
  EXPECT_EQ(gTrackRowMask & 0b111, 0b111u);
  EXPECT_EQ(gSelectedOutputMask, (1u << (kShownAux - 1)) | (1u << kAuxBusses));
  EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, 0));
  EXPECT_EQ(gCurrentEditorTrackSlot, 0);
}

}  // namespace
