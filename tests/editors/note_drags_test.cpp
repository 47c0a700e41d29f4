// Dragging notes with the arrow in the graphic editor, by scripted mouse
// and key input on the headless desktop and the virtual clock: a note
// moved in time and pitch, copied with Option, its end stretched with
// Shift, a whole selection moved (across the selected tracks), the view
// scrolled while the pointer rests at the right edge, Escape putting
// everything back; each drag one undo step. Geometry from the
// definitions: x = origin + (tick - view start) / 16 at zoom level 4, a
// pitch's row top (131 - pitch) x octave / 12 below the lane's top; the
// dragged note's start lands on round((t - bar start) / step) x step from
// its bar's start, t being the pointer's tick less the grab's distance
// from the note's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ui_hooks.h"
#include "editors/editor_clicks.h"
#include "editors/grid_snapping.h"
#include "editors/position_readout.h"
#include "editors/slot_header.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/wiring.h"
#include "model/editors_hooks.h"
#include "midi/input/input_queues.h"
#include "model/event_list.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/time.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/drawing_fonts.h"
#include "ui/scroll_bars.h"

namespace {

using NoteDrags = NoteEditing;

bool Same(const PaintedNote& a, const PaintedNote& b) {
  return a.time == b.time && a.pitch == b.pitch && a.duration == b.duration && a.velocity == b.velocity;
}

TEST_F(NoteDrags, ANoteMovesInTimeAndPitchAsOneUndoStep) {
  struct Case {
    int16_t grabDx;   // pixels into the note
    int16_t moveDx;   // pixels the pointer moves
    int8_t rows;      // pitch rows up
  };
  const Case cases[] = {{3, 20, 2}, {1, -9, -1}, {5, 47, 0}, {2, 0, 3}};
  const PaintedNote start{BarStart(2) + kSixteenth, ShownPitch(6), 90, 2 * kSixteenth};
  SelectTool(kToolArrow);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grabDx << " " << c.moveDx << " " << int(c.rows));
    ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
    const int16_t x0 = int16_t(XOf(start.time) + c.grabDx), y0 = RowMiddle(0, start.pitch);
    const uint8_t pitch = uint8_t(start.pitch + c.rows);
    const int16_t x1 = int16_t(x0 + c.moveDx), y1 = RowMiddle(0, pitch);
    Press({x0, y0}, {{int16_t(x0 + c.moveDx / 2), y0}, {x1, y1}});
    const int32_t grab = TickAtX(x0) - start.time;
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].time, Snapped(TickAtX(x1) - grab, kSixteenth));
    EXPECT_EQ(notes[0].pitch, pitch);
    EXPECT_EQ(notes[0].duration, start.duration);
    const bool moved = !Same(notes[0], start);
    EXPECT_EQ(UndoSteps(), moved ? 1 : 0);
    ASSERT_EQ(NotesOf(0).size(), 1u);
    EXPECT_TRUE(Same(NotesOf(0)[0], start));
  }
}

TEST_F(NoteDrags, OptionCopiesTheNoteAndTheSourceStays) {
  const PaintedNote start{BarStart(2), ShownPitch(6), 90, kSixteenth};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
  SelectTool(kToolArrow);
  const int16_t x0 = int16_t(XOf(start.time) + 2), y0 = RowMiddle(0, start.pitch);
  const int16_t x1 = int16_t(x0 + 4 * kSixteenth / 16);
  Press({x0, y0}, {{x1, y0}}, kModifierOption);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_TRUE(Same(notes[0], start));
  EXPECT_EQ(notes[1].time, Snapped(TickAtX(x1) - (TickAtX(x0) - start.time), kSixteenth));
  EXPECT_EQ(notes[1].pitch, start.pitch);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(NotesOf(0).size(), 1u);
}

TEST_F(NoteDrags, ShiftStretchesTheEndAndTheCursorComesBack) {
  const PaintedNote start{BarStart(2), ShownPitch(6), 90, kSixteenth};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
  SelectTool(kToolArrow);
  ShowCursor(false);
  const int32_t shownBefore = ShowCursor(true);
  const int16_t x0 = int16_t(XOf(start.time) + 2), y0 = RowMiddle(0, start.pitch);
  const int16_t x1 = int16_t(XOf(start.time + 3 * kSixteenth) + 1);
  Press({x0, y0}, {{x1, y0}}, kModifierShift);
  ShowCursor(false);
  EXPECT_EQ(ShowCursor(true), shownBefore) << "the cursor is shown again";
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 1u);
  const int32_t change = Snapped(TickAtX(x1), kSixteenth) - (start.time + start.duration);
  EXPECT_EQ(notes[0].duration, start.duration + change);
  EXPECT_EQ(notes[0].time, start.time);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(NotesOf(0)[0].duration, start.duration);
}

TEST_F(NoteDrags, ALengthDragKeepsOneClockAndLeavesALongNoteAsItIs) {
  struct Case {
    uint16_t duration;
    int32_t to;           // the tick the pointer is released at, from the note's start
    uint16_t expected;
    const char* message;  // the readout's message while the end moves
  };
  // Dragged left of the start the note keeps one clock; a long note (no
  // length of its own) keeps its length and the readout says why.
  const Case cases[] = {{3 * kSixteenth, -2 * kSixteenth, 1, ""}, {kSixteenth, 2 * kSixteenth, 2 * kSixteenth, ""},
                        {0, 3 * kSixteenth, 0, "Long note!"}};
  SelectTool(kToolArrow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    const PaintedNote start{BarStart(2), ShownPitch(6), 90, c.duration};
    ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
    gEditorReadout = EditorReadout{};
    const int16_t x0 = int16_t(XOf(start.time) + 1), y0 = RowMiddle(0, start.pitch);
    const int16_t x1 = int16_t(XOf(start.time + c.to) + 1);
    Press({x0, y0}, {{int16_t((x0 + x1) / 2), y0}, {x1, y0}}, kModifierShift);
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].duration, c.expected);
    EXPECT_EQ(notes[0].time, start.time);
    EXPECT_EQ(gEditorReadout.message, c.message);
    // An undo step only where the length changed.
    EXPECT_EQ(UndoSteps(), c.expected != c.duration ? 1 : 0);
  }
}

TEST_F(NoteDrags, ASelectedNoteTakesTheWholeSelectionAlong) {
  const std::vector<PaintedNote> start{{BarStart(2), ShownPitch(6), 90, kSixteenth},
                                       {BarStart(2) + 2 * kSixteenth, ShownPitch(8), 90, kSixteenth},
                                       {BarStart(2) + 4 * kSixteenth, ShownPitch(4), 90, kSixteenth},
                                       {BarStart(2) + 6 * kSixteenth, ShownPitch(9), 90, kSixteenth}};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), start, {true, true, false, true}));
  SelectTool(kToolArrow);
  const int16_t x0 = int16_t(XOf(start[1].time) + 2), y0 = RowMiddle(0, start[1].pitch);
  const int16_t x1 = int16_t(x0 + 2 * kSixteenth / 16), y1 = RowMiddle(0, uint8_t(start[1].pitch - 2));
  Press({x0, y0}, {{x1, y1}});
  const int32_t dt = Snapped(TickAtX(x1) - (TickAtX(x0) - start[1].time), kSixteenth) - start[1].time;
  ASSERT_NE(dt, 0);
  std::vector<PaintedNote> expected = start;
  for (size_t k : {0u, 1u, 3u}) {
    expected[k].time += dt;
    expected[k].pitch = uint8_t(expected[k].pitch - 2);
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const PaintedNote& a, const PaintedNote& b) { return a.time < b.time; });
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t k = 0; k < notes.size(); ++k) EXPECT_TRUE(Same(notes[k], expected[k])) << k;
  EXPECT_EQ(UndoSteps(), 1);
}

// With two selected tracks (their panes' rows selected), a selected note
// dragged takes every selected note of both tracks along by the same time
// and pitch; the unselected notes stay; one undo step puts both back.
TEST_F(NoteDrags, ASelectedNoteTakesTheSelectedNotesOfEverySelectedTrackAlong) {
  const std::vector<PaintedNote> first{{BarStart(2), ShownPitch(6), 90, kSixteenth},
                                       {BarStart(2) + 4 * kSixteenth, ShownPitch(4), 90, kSixteenth}};
  const std::vector<PaintedNote> second{{BarStart(2) + kSixteenth, ShownPitch(8), 80, kSixteenth},
                                        {BarStart(2) + 3 * kSixteenth, ShownPitch(5), 70, kSixteenth},
                                        {BarStart(3), ShownPitch(7), 60, kSixteenth}};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), first, {true, false}));
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(1), second, {true, false, true}));
  gTrackSelection = TrackSelection{};
  for (int32_t n : {0, 1}) ToggleTrackSelected(&gTrackSelection, n);
  gTrackRowMask = 0x3;
  SelectTool(kToolArrow);
  const int16_t x0 = int16_t(XOf(first[0].time) + 2), y0 = RowMiddle(0, first[0].pitch);
  const int16_t x1 = int16_t(x0 + 3 * kSixteenth / 16), y1 = RowMiddle(0, uint8_t(first[0].pitch + 1));
  Press({x0, y0}, {{x1, y1}});
  const int32_t dt = Snapped(TickAtX(x1) - (TickAtX(x0) - first[0].time), kSixteenth) - first[0].time;
  ASSERT_NE(dt, 0);
  auto moved = [&](std::vector<PaintedNote> notes, const std::vector<size_t>& selected) {
    for (size_t k : selected) {
      notes[k].time += dt;
      notes[k].pitch = uint8_t(notes[k].pitch + 1);
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PaintedNote& a, const PaintedNote& b) { return a.time < b.time; });
    return notes;
  };
  const std::vector<std::vector<PaintedNote>> expected{moved(first, {0}), moved(second, {0, 2})};
  for (int32_t track : {0, 1}) {
    SCOPED_TRACE(track);
    const std::vector<PaintedNote> notes = NotesOf(track);
    ASSERT_EQ(notes.size(), expected[size_t(track)].size());
    for (size_t k = 0; k < notes.size(); ++k) EXPECT_TRUE(Same(notes[k], expected[size_t(track)][k])) << k;
  }
  EXPECT_EQ(UndoSteps(), 1);
  const std::vector<std::vector<PaintedNote>> before{first, second};
  for (int32_t track : {0, 1}) {
    const std::vector<PaintedNote> notes = NotesOf(track);
    ASSERT_EQ(notes.size(), before[size_t(track)].size());
    for (size_t k = 0; k < notes.size(); ++k) EXPECT_TRUE(Same(notes[k], before[size_t(track)][k])) << track << k;
  }
}

TEST_F(NoteDrags, AVelocityStalkDraggedChangesFourAPixelWithinTheRange) {
  struct Case {
    int16_t pixelsUp;
    uint8_t from;
  };
  const Case cases[] = {{10, 100}, {-5, 100}, {-40, 30}, {3, 50}};
  SelectTool(kToolVelocity);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixelsUp << " from " << int(c.from));
    const PaintedNote start{BarStart(2), ShownPitch(9), c.from, kSixteenth};
    const PaintedNote other{BarStart(3), ShownPitch(9), uint8_t(c.from - 20), kSixteenth};
    ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start, other}, {true, true}));
    // On the stalk, a few pixels above the note's left edge.
    const int16_t rowTop = int16_t(LaneTop(0) + (131 - start.pitch) * gOctaveHeight / 12);
    const int16_t x0 = XOf(start.time), y0 = int16_t(rowTop - 6);
    Press({x0, y0}, {{x0, int16_t(y0 - c.pixelsUp)}});
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].velocity, std::clamp(c.from + 4 * c.pixelsUp, 0, 127));
    EXPECT_EQ(notes[1].velocity, std::clamp(c.from - 20 + 4 * c.pixelsUp, 0, 127)) << "the selection goes along";
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(NotesOf(0)[0].velocity, c.from);
  }
}

TEST_F(NoteDrags, EscapePutsEverythingBack) {
  const PaintedNote start{BarStart(2), ShownPitch(6), 90, kSixteenth};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
  SelectTool(kToolArrow);
  const int16_t x0 = int16_t(XOf(start.time) + 2), y0 = RowMiddle(0, start.pitch);
  // The key goes down while the button is still held after the move.
  std::vector<POINT> through{{int16_t(x0 + 30), RowMiddle(0, uint8_t(start.pitch + 2))}};
  for (int k = 0; k < 10; ++k) through.push_back(through.back());
  WinScriptKey(TimeMilliseconds() + 10 + 20 * 5, VK_ESCAPE, true, 0);
  Press({x0, y0}, through);
  WinScriptKey(TimeMilliseconds() + 1, VK_ESCAPE, false, 0);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(Same(notes[0], start));
  EXPECT_FALSE(CanUndo());
}

TEST_F(NoteDrags, ThePointerRestingAtTheRightEdgeScrollsTheViewAndTheNoteFollows) {
  const PaintedNote start{BarStart(2), ShownPitch(6), 90, kSixteenth};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
  SelectTool(kToolArrow);
  ASSERT_NO_FATAL_FAILURE(GiveTimeScrollBar());
  const int32_t viewBefore = gViewStartTick;
  const int16_t x0 = int16_t(XOf(start.time) + 2), y0 = RowMiddle(0, start.pitch);
  const int16_t edge = int16_t(LanesRight() + 4);  // in the zone past the lane
  const int32_t grab = TickAtX(x0) - start.time;
  std::vector<POINT> through(60, POINT{edge, y0});
  Press({x0, y0}, through);
  EXPECT_GT(gViewStartTick, viewBefore);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].time, Snapped(TickAtX(edge) - grab, kSixteenth));
  EXPECT_EQ(UndoSteps(), 1);
  RemoveTimeScrollBar();
}

}  // namespace
