// Notes painted with the pencil and their velocities drawn in the velocity
// lane below them, each press taken by the editor's click routine as its
// window takes it, then the song saved and opened again: the notes come
// back at their times, pitches, lengths and drawn velocities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/editor_clicks.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "tests/docs/document_file.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/support/test_env.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr int16_t kNotesPane = 1, kVelocityPane = 2;  // both show track 1
constexpr int32_t kVelocityMaximum = 128;

class PaintedNotesSaved : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    slots[kVelocityPane].laneKind = kLaneAverageVelocity;
    RestoreEditorTrackSlots(state);
    gDataLaneTool = kDataToolPencil;
  }

  // The velocity lane's value of a row: its scale runs from 4 rows above
  // the pane's bottom (0) to 4 rows below the lane's top (127).
  static int32_t RowVelocity(int16_t y) {
    const int32_t bottom = PaneTop(kVelocityPane + 1) - 4, top = LaneTop(kVelocityPane) + 4;
    const double value = double(bottom - y) * double(kVelocityMaximum - 1) / double(bottom - top);
    return int32_t(std::clamp(value, 0.0, double(kVelocityMaximum - 1)));
  }
};

TEST_F(PaintedNotesSaved, PaintedNotesAndDrawnVelocitiesComeBackFromTheSavedSong) {
  const int32_t ticks[] = {BarStart(1), BarStart(1) + 2 * kSixteenth, BarStart(2) + kQuarter};
  const uint8_t pitch = ShownPitch(3);
  for (int32_t t : ticks) Press({XOf(t), RowMiddle(kNotesPane, pitch)}, {});
  ASSERT_EQ(NotesOf(1).size(), std::size(ticks));

  // A flat stroke in the velocity lane over the first two notes only.
  const int16_t y = int16_t(LaneTop(kVelocityPane) + 15);
  const int16_t from = XOf(ticks[0]), to = int16_t(XOf(ticks[1]) + 2);
  Press({from, y}, {{to, y}});
  const int32_t drawn = RowVelocity(y);
  ASSERT_NE(drawn, gStepVelocity);
  const std::vector<int32_t> velocities = {drawn, drawn, gStepVelocity};

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<PaintedNote> notes = NotesOf(1);
    ASSERT_EQ(notes.size(), std::size(ticks));
    for (size_t k = 0; k < notes.size(); ++k) {
      EXPECT_EQ(notes[k].time, ticks[k]) << k;
      EXPECT_EQ(notes[k].pitch, pitch) << k;
      EXPECT_EQ(notes[k].duration, kSixteenth) << k;
      EXPECT_EQ(notes[k].velocity, velocities[k]) << k;
    }
  };
  check("painted");

  const std::string path = MakeTestFolder("painted_notes_saved") + "/song.bysq";
  ASSERT_EQ(WriteDocumentTo(path), noErr);
  ReadDocumentFrom(path);
  SelectSectionByIndex(0);
  ASSERT_GE(gCurrentSection->trackCount, 2);
  check("reopened");
  ReleaseDocumentState();
}

}  // namespace
