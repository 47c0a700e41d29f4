// The pencil and step entry of the graphic editor, pressed by scripted
// mouse input on the headless desktop and the virtual clock: notes painted
// at snapped times and pitches, a drag across the grid, a chord, a press on
// a note that takes it away, the velocity raised by holding, each press one
// undoable step; step entry from clicks on the keyboard strip and from
// MIDI input, its insertion point advancing by the note value, rests and
// Backspace; on a drum pane the pencil paints the pitch of the row pressed,
// and a row's mute and solo cells decide whether its notes sound.
// Geometry from the definitions: x = origin + (tick - view
// start) / 16 at zoom level 4, a pitch's row top (131 - pitch) x octave /
// 12 below the lane's top; a time snaps to round((t - bar start) / step) x
// step from its bar's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/drum_lanes.h"
#include "editors/editor_clicks.h"
#include "editors/editor_panes.h"
#include "editors/editor_selection.h"
#include "editors/grid_snapping.h"
#include "editors/lane_kinds.h"
#include "editors/pencil_tool.h"
#include "editors/slot_header.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "midi/input/input_queues.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/popup_window_fixture.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/popup_menus.h"

namespace {

using NoteEntryTools = NoteEditing;

TEST_F(NoteEntryTools, ThePencilPaintsAtSnappedTimesAndPitchesOneUndoStepEach) {
  struct Case {
    int32_t tick;  // under the pointer
    uint8_t pitch;
  };
  const Case cases[] = {{BarStart(1) + 40, ShownPitch(2)},
                        {BarStart(1) + 500, ShownPitch(5)},
                        {BarStart(2) + 1530, ShownPitch(8)},  // snaps to the next bar line
                        {BarStart(2) + 200, ShownPitch(3)}};
  std::vector<PaintedNote> expected;
  for (const Case& c : cases) {
    Press({XOf(c.tick), RowMiddle(0, c.pitch)}, {});
    expected.push_back({Snapped(TickAtX(XOf(c.tick)), kSixteenth), c.pitch, gStepVelocity, kSixteenth});
  }
  std::sort(expected.begin(), expected.end(), [](const PaintedNote& a, const PaintedNote& b) { return a.time < b.time; });
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t k = 0; k < notes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notes[k].time, expected[k].time);
    EXPECT_EQ(notes[k].pitch, expected[k].pitch);
    EXPECT_EQ(notes[k].velocity, expected[k].velocity);
    EXPECT_EQ(notes[k].duration, expected[k].duration);
  }
  EXPECT_EQ(UndoSteps(), int32_t(std::size(cases)));
  EXPECT_TRUE(NotesOf(0).empty());
}

// Pane 0 shows track 0 in the Drum Strikes lane, the track's drum set
// with rows on 36, 38 and 42, rows of the small font's height below a
// header row as high.
class DrumPaneTools : public NoteEntryTools {
 protected:
  void SetUp() override {
    NoteEntryTools::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(GiveDrumPane({36, 38, 42}, kLaneDrumStrikes, &set_));
  }
  void TearDown() override {
    TakeDrumPane();
    NoteEntryTools::TearDown();
  }
  static int16_t RowMiddle(int row) {
    const int32_t height = gSmallFontMeasures.ascent + gSmallFontMeasures.descent;
    return int16_t(LaneTop(0) + 1 + height * row + height / 2);
  }

  DrumSet set_{};
};

TEST_F(DrumPaneTools, ThePencilPaintsTheRowsPitch) {
  const int32_t tick = BarStart(1) + 2 * kSixteenth;
  for (int row = 1; row <= 3; ++row) Press({XOf(tick + (row - 1) * kQuarter), RowMiddle(row)}, {});
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 3u);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(notes[size_t(row - 1)].pitch, set_.rowToPitch[row]) << row;
}

TEST_F(DrumPaneTools, ARowsMuteAndSoloCellsToggleItsNotesSounding) {
  // The mute cell from x 2, the solo cell after it, 7 pixels each.
  constexpr int16_t kMuteX = 5, kSoloX = 14;
  struct Step {
    int16_t x;
    int row;
    std::vector<int> audible;  // of 36, 38, 42
  };
  const Step steps[] = {
      {kMuteX, 2, {36, 42}},  // mute the snare
      {kSoloX, 3, {42}},      // solo the hat
      {kSoloX, 3, {36, 42}},  // the solo off: the snare stays muted
      {kMuteX, 2, {36, 38, 42}},
  };
  for (const Step& s : steps) {
    Press({s.x, RowMiddle(s.row)}, {});
    for (const int pitch : {36, 38, 42}) {
      const bool audible = std::find(s.audible.begin(), s.audible.end(), pitch) != s.audible.end();
      EXPECT_EQ(IsDrumPitchAudible(GetTrackByIndex(0)->drumSet, uint8_t(pitch)), audible) << pitch;
    }
  }
  EXPECT_TRUE(NotesOf(0).empty());
}

// In Drum Bars a press on a row's tall-row toggle makes that row four
// rows high and every other row one (a press on a tall row's toggle makes
// it one again); in row-selection mode it makes every row tall, and a
// press on a tall row's toggle every row one again. A tall row's cells lie
// in its middle and the rows below it move down.
TEST_F(DrumPaneTools, ATallRowToggleInDrumBarsMakesItsRowFourRowsHigh) {
  EditorSlotAt(0)->laneKind = kLaneDrumBars;
  const int32_t height = gSmallFontMeasures.ascent + gSmallFontMeasures.descent;
  const auto set = [] { return static_cast<DrumSet*>(TbHandleDeref(GetTrackByIndex(0)->drumSet)); };
  const auto tallPitches = [&] {
    std::vector<int> tall;
    for (const int p : {36, 38, 42})
      if ((set()->pitchFlags[p] & kDrumPitchTallRow) != 0) tall.push_back(p);
    return tall;
  };
  // Row n's band in the header column: below the header row, each row
  // above it one height, or four when tall.
  const auto rowBand = [&](int row) {
    int32_t top = LaneTop(0) + 1 + height;
    for (int r = 1; r < row; ++r) top += (set()->pitchFlags[set()->rowToPitch[r]] & kDrumPitchTallRow) != 0 ? 4 * height : height;
    const bool tall = (set()->pitchFlags[set()->rowToPitch[row]] & kDrumPitchTallRow) != 0;
    return Rect{int16_t(top), 0, int16_t(top + (tall ? 4 : 1) * height), kOrigin};
  };
  const auto pressIn = [&](const Rect& box) { Press({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, {}); };
  const auto pressToggle = [&](int row) { pressIn(DrumTallToggleRect(rowBand(row))); };

  pressToggle(2);
  EXPECT_EQ(tallPitches(), (std::vector<int>{38}));
  pressToggle(1);
  EXPECT_EQ(tallPitches(), (std::vector<int>{36})) << "one row tall at a time";
  // The kick's row spans four heights, its cells in its middle, where the
  // snare's row was.
  const Rect kickMute = DrumMuteCellRect(rowBand(1), kLaneDrumBars);
  EXPECT_GT(kickMute.top, LaneTop(0) + 1 + 2 * height);
  pressIn(kickMute);
  EXPECT_EQ(set()->pitchFlags[36] & kDrumPitchMuted, kDrumPitchMuted);
  EXPECT_EQ(set()->pitchFlags[38] & kDrumPitchMuted, 0);
  pressToggle(1);
  EXPECT_TRUE(tallPitches().empty());

  set()->flags |= kDrumSetRowSelectionMode;
  pressToggle(2);
  EXPECT_EQ(tallPitches(), (std::vector<int>{36, 38, 42})) << "row-selection mode: every row";
  pressToggle(1);
  EXPECT_TRUE(tallPitches().empty());
  EXPECT_TRUE(NotesOf(0).empty()) << "no note painted";
}

// The velocity tool's press on a strike drags its note's velocity, 4 a
// pixel up and down within 0..127, each drag one undo step; the other
// notes keep theirs.
TEST_F(DrumPaneTools, TheVelocityToolDragsAStrikesVelocity) {
  const int32_t tick = BarStart(1) + 2 * kSixteenth;
  for (int row = 1; row <= 3; ++row) Press({XOf(tick), RowMiddle(row)}, {});
  ASSERT_EQ(NotesOf(0).size(), 3u);
  SelectTool(kToolVelocity);
  const POINT strike{int16_t(XOf(tick) + 1), RowMiddle(2)};
  struct Step {
    int16_t dy;
    uint8_t velocity;
  };
  const Step steps[] = {{-5, 90 + 5 * 4}, {30, 0}, {-40, 127}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dy);
    Press(strike, {{strike.x, int16_t(strike.y + s.dy / 2)}, {strike.x, int16_t(strike.y + s.dy)}});
    for (const PaintedNote& n : NotesOf(0)) EXPECT_EQ(n.velocity, n.pitch == set_.rowToPitch[2] ? s.velocity : 90) << int(n.pitch);
  }
  // A press beside the strikes changes no velocity.
  Press({int16_t(XOf(tick + kQuarter)), RowMiddle(2)}, {{int16_t(XOf(tick + kQuarter)), int16_t(RowMiddle(2) - 10)}});
  for (const PaintedNote& n : NotesOf(0)) EXPECT_EQ(n.velocity, n.pitch == set_.rowToPitch[2] ? 127 : 90);
  for (int k = 0; k < 3; ++k) UndoLastStep();
  for (const PaintedNote& n : NotesOf(0)) EXPECT_EQ(n.velocity, 90) << "each drag was one undo step";
  SelectTool(kToolPencil);
}

// A row's name dragged onto another row moves the row there with its
// settings, the rows between shifting by one, as one undo step; let go
// over its own row nothing changes, and no note is entered either way.
TEST_F(DrumPaneTools, ARowsNameDraggedOntoAnotherRowMovesTheRowThere) {
  constexpr int16_t kNameX = 30;  // right of the mute and solo cells
  const auto set = [] { return static_cast<DrumSet*>(TbHandleDeref(GetTrackByIndex(0)->drumSet)); };
  const auto rows = [&] {
    std::vector<int> pitches;
    for (int row = 1; row <= set()->rowCount; ++row) pitches.push_back(set()->rowToPitch[row]);
    return pitches;
  };
  ASSERT_EQ(rows(), (std::vector<int>{36, 38, 42}));
  set()->rowRecords[0][kPolyFirstAccentEvery] = 7;  // the kick's row
  Press({kNameX, RowMiddle(1)}, {{kNameX, RowMiddle(2)}, {kNameX, RowMiddle(3)}});
  EXPECT_EQ(rows(), (std::vector<int>{38, 42, 36}));
  EXPECT_EQ(set()->pitchToRow[36], 3);
  EXPECT_EQ(set()->pitchToRow[38], 1);
  EXPECT_EQ(set()->rowRecords[2][kPolyFirstAccentEvery], 7) << "the row's settings go with it";
  UndoLastStep();
  EXPECT_EQ(rows(), (std::vector<int>{36, 38, 42})) << "one undo step";
  EXPECT_EQ(set()->rowRecords[0][kPolyFirstAccentEvery], 7);
  // Upward: the last row becomes the first.
  Press({kNameX, RowMiddle(3)}, {{kNameX, RowMiddle(1)}});
  EXPECT_EQ(rows(), (std::vector<int>{42, 36, 38}));
  // Over the next row a while, then back.
  const POINT next{kNameX, RowMiddle(3)};
  Press({kNameX, RowMiddle(2)}, {next, next, next, next, {kNameX, RowMiddle(2)}});
  EXPECT_EQ(rows(), (std::vector<int>{42, 36, 38})) << "let go over its own row";
  EXPECT_TRUE(NotesOf(0).empty()) << "no note entered";
}

TEST_F(DrumPaneTools, TheForcepsSelectDrumRowsNotThePitchesBetweenTheirDrums) {
  // Rows 42, 36, 38 from the top: the snare's pitch lies between the
  // other two drums' pitches but not between their rows.
  MoveDrumRow(static_cast<DrumSet*>(TbHandleDeref(GetTrackByIndex(0)->drumSet)), 3, 1);
  const int32_t tick = BarStart(1) + 2 * kSixteenth;
  for (int row = 1; row <= 3; ++row) Press({XOf(tick + (row - 1) * kQuarter), RowMiddle(row)}, {});
  SelectTool(kToolForceps);
  Press({XOf(BarStart(1)), RowMiddle(1)}, {{XOf(BarStart(2)), RowMiddle(2)}});
  EXPECT_EQ(gDrumRowRangeFirst, 1);
  EXPECT_EQ(gDrumRowRangeLast, 2);
  EXPECT_EQ(gNoteRangeLow, 36);
  EXPECT_EQ(gNoteRangeHigh, 42);
  std::vector<int> selected, unselected;
  const EventBlock block = EventBlockOf(TrackAt(0)->eventList);
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindNote)
      ((e->flags & kEventSelected) != 0 ? selected : unselected).push_back(reinterpret_cast<NoteEvent*>(e)->pitch);
    e = EventAfter(e, length);
  }
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<int>{36, 42}));
  EXPECT_EQ(unselected, (std::vector<int>{38}));
  // The selection's rectangle spans the two rows: a row is the small font's
  // height below the header row, from one pixel under the lane's top.
  gCurrentEditorTrackSlot = 0;
  GetSlotSelectionRect();
  const int32_t height = gSmallFontMeasures.ascent + gSmallFontMeasures.descent;
  EXPECT_EQ(gScratchRect.top, LaneTop(0) + 1 + height);
  EXPECT_EQ(gScratchRect.bottom, LaneTop(0) + 1 + 3 * height);
  SelectTool(kToolPencil);
}

// The header column's popups, answered as system menus: below the last row
// the drums to add a row for, on the header row the stored sets of a
// preferences file of the test's own.
class DrumPanePopups : public DrumPaneTools {
 protected:
  void SetUp() override {
    DrumPaneTools::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenPopupMenuWindow(&popup_));
    keptOptions_ = gNoteNameOptions;
    gNoteNameOptions = kNoteNameStandardPopups;
    keptPrefs_ = gPrefsResFile;
    const ResFileRef before = TbResourceFileCurrent();
    gPrefsResFile = CreateResourceFile(MakeTestFolder("drum_pane_popups") + "/prefs.rsrc");
    ASSERT_GE(gPrefsResFile, 0);
    AddStoredDrumSet(kKitA, "Kit A", StoredDrumSetOf({{40, 1}}));
    AddStoredDrumSet(kKitB, "Kit B", StoredDrumSetOf({{40, 1}}));
    TbResourceFileUse(before);
  }
  void TearDown() override {
    TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = keptPrefs_;
    gNoteNameOptions = keptOptions_;
    ClosePopupMenuWindow(&popup_);
    DrumPaneTools::TearDown();
  }
  DrumSet* Set() { return static_cast<DrumSet*>(TbHandleDeref(GetTrackByIndex(0)->drumSet)); }

  static constexpr int16_t kKitA = 300, kKitB = 301;
  static constexpr int16_t kNameX = 30;  // in the header column, past the cells
  WindowRecord popup_{};
  uint8_t keptOptions_ = 0;
  ResFileRef keptPrefs_ = -1;
};

TEST_F(DrumPanePopups, APressBelowTheLastRowAddsTheDrumChosenAsARow) {
  // Two rows, so that the pane has room below them.
  DeleteDrumRows(Set(), 3, 3);
  Set()->nameIndex[40] = 1;  // a named pitch without a row
  WinMenuAnswerNextPopup(1);  // its name, before "Add New Drum... " and "Add All Drums"
  Press({kNameX, RowMiddle(3)}, {});
  ASSERT_EQ(Set()->rowCount, 3);
  EXPECT_EQ(Set()->rowToPitch[3], 40);
  EXPECT_EQ(Set()->pitchToRow[40], 3);
  EXPECT_TRUE(NotesOf(0).empty()) << "no note painted";
}

// An Option press on a row's name offers the drums without a row; the one
// chosen takes the row (the snare's pitch loses it) as one undo step.
TEST_F(DrumPanePopups, AnOptionPressOnARowsNameGivesItADrumWithoutARowAsOneUndoStep) {
  const auto rows = [this] {
    std::vector<int> pitches;
    for (int row = 1; row <= Set()->rowCount; ++row) pitches.push_back(Set()->rowToPitch[row]);
    return pitches;
  };
  Set()->nameIndex[38] = 1;  // named, but it has a row: not offered
  Set()->nameIndex[40] = 1;
  WinMenuAnswerNextPopup(1);  // the only drum without a row, before "Add New Drum... "
  Press({kNameX, RowMiddle(2)}, {}, kModifierOption);
  EXPECT_EQ(rows(), (std::vector<int>{36, 40, 42}));
  EXPECT_EQ(Set()->pitchToRow[40], 2);
  EXPECT_EQ(Set()->pitchToRow[38], 0);
  EXPECT_TRUE(NotesOf(0).empty()) << "no note entered";
  UndoLastStep();
  EXPECT_EQ(rows(), (std::vector<int>{36, 38, 42}));
  EXPECT_EQ(Set()->pitchToRow[40], 0);
  // Nothing chosen: nothing changes, no undo step.
  WinMenuAnswerNextPopup(0);
  Press({kNameX, RowMiddle(2)}, {}, kModifierOption);
  EXPECT_EQ(rows(), (std::vector<int>{36, 38, 42}));
  EXPECT_FALSE(CanUndo());
}

TEST_F(DrumPanePopups, APressOnTheHeaderRowSwitchesTheTrackToTheSetChosenAsOneUndoStep) {
  WinMenuAnswerNextPopup(2);  // "Kit B" after "Kit A"
  Press({kNameX, RowMiddle(0)}, {});
  EXPECT_EQ(StringFromPascal(Set()->name), "Kit B");
  EXPECT_EQ(Set()->setId, kKitB);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(Set()->setId, 0) << "the undo brings the track's own set back";
  EXPECT_TRUE(NotesOf(0).empty());
}

TEST_F(NoteEntryTools, ADragPaintsOneNotePerGridStepAndAPressOnANoteTakesItAway) {
  const uint8_t pitch = ShownPitch(4);
  const int32_t from = BarStart(2) + 1, to = BarStart(2) + 5 * kSixteenth;
  Press({XOf(from), RowMiddle(0, pitch)}, {{XOf(to), RowMiddle(0, pitch)}});
  std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 6u);
  for (size_t k = 0; k < notes.size(); ++k) EXPECT_EQ(notes[k].time, Snapped(from, kSixteenth) + int32_t(k) * kSixteenth);
  // The third note pressed again goes away, as a step of its own.
  Press({int16_t(XOf(from + 2 * kSixteenth) + 2), RowMiddle(0, pitch)}, {});
  notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 5u);
  for (const PaintedNote& n : notes) EXPECT_NE(n.time, Snapped(from, kSixteenth) + 2 * kSixteenth);
  EXPECT_EQ(UndoSteps(), 2);
  EXPECT_TRUE(NotesOf(0).empty());
}

TEST_F(NoteEntryTools, ACommandPressPaintsTheChordAsOneStep) {
  const uint8_t root = ShownPitch(12);
  const int32_t tick = BarStart(3) + 2 * kSixteenth;
  Press({XOf(tick), RowMiddle(0, root)}, {}, kModifierCommand);
  const std::vector<PaintedNote> notes = NotesOf(0);
  // The chord chooser's chord: a major triad on the pitch under the pointer.
  const uint8_t expected[] = {root, uint8_t(root + 4), uint8_t(root + 7)};
  ASSERT_EQ(notes.size(), std::size(expected));
  for (size_t k = 0; k < notes.size(); ++k) {
    EXPECT_EQ(notes[k].time, tick);
    EXPECT_EQ(notes[k].pitch, expected[k]);
  }
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(NotesOf(0).empty());
}

TEST_F(NoteEntryTools, HoldingOnThePaintedNoteRaisesItsVelocity) {
  struct Case {
    uint32_t holdMs;
    bool raised;
  };
  const Case cases[] = {{500, false}, {2000, true}};
  int32_t bar = 2;
  for (const Case& c : cases) {
    const int32_t tick = BarStart(bar++);
    const POINT at{XOf(tick), RowMiddle(0, ShownPitch(6))};
    Press(at, std::vector<POINT>(c.holdMs / 20, at));
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_FALSE(notes.empty());
    const PaintedNote& held = notes.back();
    EXPECT_EQ(held.time, tick);
    if (c.raised) {
      EXPECT_GT(held.velocity, gStepVelocity) << c.holdMs;
      EXPECT_LE(held.velocity, 127);
    } else {
      EXPECT_EQ(held.velocity, gStepVelocity) << c.holdMs;
    }
  }
  EXPECT_EQ(UndoSteps(), 2);
}

// Step entry: the keyboard strip's clicks and the MIDI input enter notes at
// the insertion point, which advances by the note value; quintuplet
// eighths (2/5 of an eighth) add up to whole clocks without drifting.
TEST_F(NoteEntryTools, KeyboardStripClicksEnterStepsThatAdvanceByTheNoteValue) {
  SelectTool(kToolStepEntry);
  gNoteValueButtons = kEighthButton | kNoteValueQuintuplet;
  RecomputeStepLengths(false);
  const double step = (kQuarter / 2) * 2.0 / 5.0;
  const int32_t start = BarStart(2);
  SetRangeTicks(start, start);
  const int16_t keyX = kOrigin - 10;
  for (int k = 1; k <= 5; ++k) Press({keyX, RowMiddle(0, ShownPitch(k))}, {});
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(notes[size_t(k)].time, start + int32_t(std::floor(k * step + 1e-6))) << k;
    EXPECT_EQ(notes[size_t(k)].pitch, ShownPitch(k + 1));
  }
  EXPECT_EQ(gSelectionStartTick, start + kQuarter / 2 * 2);  // five of 2/5 eighth: two eighths
  // A rest advances without an event; Backspace takes the rest back, then
  // the last note, putting the point where each began.
  InsertStepRest();
  bool onlyNotes = false;
  EXPECT_EQ(NotesOf(0, &onlyNotes).size(), 5u);
  EXPECT_TRUE(onlyNotes) << "a rest never enters the track";
  StepEntryBackspace();
  EXPECT_EQ(gSelectionStartTick, start + kQuarter);
  StepEntryBackspace();
  EXPECT_EQ(NotesOf(0).size(), 4u);
  EXPECT_EQ(gSelectionStartTick, notes[4].time);
}

// A legato that leaves a grid step's note no clocks (a sixteenth of 96
// clocks at 1%: 0.96) paints and enters nothing: no note, no undo step, and
// the insertion point stays. At 2% (1.92) the note is one clock long.
TEST_F(NoteEntryTools, ANoteTheLegatoLeavesNoLengthIsNeitherPaintedNorEnteredAndLeavesNoStep) {
  const int32_t start = BarStart(2);
  const int16_t noteX = XOf(start + 10), keyX = kOrigin - 10;
  for (const int16_t legato : {1, 2}) {
    SCOPED_TRACE(legato);
    gStepLegatoPercent = legato;
    const auto length = uint16_t(kSixteenth * legato / 100.0);
    SelectTool(kToolPencil);
    Press({noteX, RowMiddle(0, ShownPitch(2))}, {});
    SelectTool(kToolStepEntry);
    RecomputeStepLengths(false);
    SetRangeTicks(start + kQuarter, start + kQuarter);
    Press({keyX, RowMiddle(0, ShownPitch(4))}, {});
    const std::vector<PaintedNote> notes = NotesOf(0);
    if (length == 0) {
      EXPECT_TRUE(notes.empty());
      EXPECT_EQ(gSelectionStartTick, start + kQuarter);
      EXPECT_FALSE(CanUndo());
    } else {
      ASSERT_EQ(notes.size(), 2u);
      for (const PaintedNote& note : notes) EXPECT_EQ(note.duration, length);
      EXPECT_EQ(UndoSteps(), 2);
    }
  }
}

TEST_F(NoteEntryTools, AChordPlayedOnTheInputLandsOnOneStepThatAdvancesWhenEveryKeyIsUp) {
  SelectTool(kToolStepEntry);
  std::array<InputRingSlot, 64> slots{};
  MidiInputQueue queue{};
  ASSERT_EQ(InputRingInit(&queue.ring, slots.data(), int32_t(slots.size())), noErr);
  gMidiInputList = &queue;
  const int32_t start = BarStart(3);
  SetRangeTicks(start, start);
  auto send = [&](uint8_t status, uint8_t key, uint8_t velocity) {
    const InputEvent e{0, status, key, velocity, 0, 0, {}};
    QueueInputEvent(&queue, &e);
  };
  const uint8_t chord[] = {60, 64, 67};
  for (uint8_t key : chord) send(0x90, key, 80);
  StepEntryFromMidiInputs();
  std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 3u);
  for (const PaintedNote& n : notes) {
    EXPECT_EQ(n.time, start);
    EXPECT_EQ(n.velocity, 80);
  }
  EXPECT_EQ(gSelectionStartTick, start) << "no step while keys are held";
  send(0x80, 60, 0);
  send(0x90, 64, 0);  // a note-on of velocity 0 is a release
  StepEntryFromMidiInputs();
  EXPECT_EQ(gSelectionStartTick, start);
  send(0x80, 67, 0);
  StepEntryFromMidiInputs();
  EXPECT_EQ(gSelectionStartTick, start + kSixteenth);
  // The next note goes in at the new point; Backspace takes it, then the
  // chord, out again.
  send(0x90, 72, 70);
  send(0x80, 72, 0);
  StepEntryFromMidiInputs();
  EXPECT_EQ(NotesOf(0).back().time, start + kSixteenth);
  StepEntryBackspace();
  StepEntryBackspace();
  EXPECT_TRUE(NotesOf(0).empty());
  EXPECT_EQ(gSelectionStartTick, start);
}

// A phrase typed as the musician types it: the value keys before each step
// choose its length, the notes come from the MIDI input, 'R' rests. Each
// note's time is the test's own sum: within a run of one value the point is
// the run's start plus the whole clocks of n exact lengths (the fractions
// carried, so quintuplets and septuplets close on the beat); a new value
// starts a run from the point reached.
TEST_F(NoteEntryTools, AStepEnteredPhraseTypedWithTheKeysLandsWhereItsValuesAddUp) {
  std::array<InputRingSlot, 64> slots{};
  MidiInputQueue queue{};
  ASSERT_EQ(InputRingInit(&queue.ring, slots.data(), int32_t(slots.size())), noErr);
  gMidiInputList = &queue;
  constexpr int kRest = -1;
  constexpr uint8_t kVelocity = 77;
  const double whole = 4.0 * kQuarter;
  struct Step {
    const char* keys;  // typed before the step
    int pitch;         // or a rest
    double length;     // what those keys make the value, in clocks
  };
  const Step phrase[] = {
      {"S4", 60, whole / 4},
      {"8.", 62, whole / 8 * 3 / 2},
      {".6", 64, whole / 16},
      {"5", 65, whole / 16 * 2 / 5},  // quintuplet sixteenths
      {"", 66, whole / 16 * 2 / 5},
      {"", kRest, whole / 16 * 2 / 5},
      {"", 67, whole / 16 * 2 / 5},
      {"", 68, whole / 16 * 2 / 5},
      {"87", 69, whole / 8 * 2 / 7},  // the value keeps its modifier; '7' replaces '5'
      {"", 70, whole / 8 * 2 / 7},
      {"", 71, whole / 8 * 2 / 7},
      {"", 72, whole / 8 * 2 / 7},
      {"", 73, whole / 8 * 2 / 7},
      {"", 74, whole / 8 * 2 / 7},
      {"", 75, whole / 8 * 2 / 7},
      {"723", kRest, whole / 2 * 2 / 3},  // a half triplet rest
      {"31", 76, whole},
  };
  const int32_t start = BarStart(2);
  SetRangeTicks(start, start);
  std::vector<PaintedNote> expected;
  int32_t runStart = start, runSteps = 0;
  int32_t point = start;
  for (const Step& step : phrase) {
    SCOPED_TRACE(testing::Message() << "keys \"" << step.keys << "\" pitch " << step.pitch);
    if (*step.keys != '\0') {
      runStart = point;
      runSteps = 0;
    }
    for (const char* key = step.keys; *key != '\0'; ++key) ASSERT_TRUE(HandleStepEntryKey(uint8_t(*key), 0));
    ASSERT_EQ(gSelectionStartTick, point);
    if (step.pitch == kRest) {
      ASSERT_TRUE(HandleStepEntryKey('R', 0));
    } else {
      const InputEvent on{0, 0x90, uint8_t(step.pitch), kVelocity, 0, 0, {}};
      const InputEvent off{0, 0x80, uint8_t(step.pitch), 0, 0, 0, {}};
      QueueInputEvent(&queue, &on);
      QueueInputEvent(&queue, &off);
      StepEntryFromMidiInputs();
      const auto duration = uint16_t(step.length * gStepLegatoPercent / 100);
      expected.push_back({point, uint8_t(step.pitch), kVelocity, duration});
    }
    ++runSteps;
    point = runStart + int32_t(std::floor(runSteps * step.length + 1e-6));
    EXPECT_EQ(gSelectionStartTick, point);
  }
  bool onlyNotes = false;
  const std::vector<PaintedNote> notes = NotesOf(0, &onlyNotes);
  EXPECT_TRUE(onlyNotes) << "rests never enter the track";
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t k = 0; k < notes.size(); ++k) {
    EXPECT_EQ(notes[k].time, expected[k].time) << k;
    EXPECT_EQ(notes[k].pitch, expected[k].pitch) << k;
    EXPECT_EQ(notes[k].velocity, expected[k].velocity) << k;
    EXPECT_EQ(notes[k].duration, expected[k].duration) << k;
  }
  // Five quintuplet sixteenths and seven septuplet eighths each close on
  // the beat: the phrase ends two quarters, a half triplet and a whole
  // after its first three steps.
  const double firstThree = whole / 4 + whole / 8 * 3 / 2 + whole / 16;
  EXPECT_EQ(point, start + int32_t(firstThree + whole / 8 + whole / 4 + whole / 3 + whole));
}

}  // namespace
