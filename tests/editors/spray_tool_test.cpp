// The spray tool's stroke on the headless desktop and the virtual clock,
// from a seeded generator: held still, the notes are exactly the tool's
// draws at the pointer, computed again here in the same order; dragged,
// every note lies in the scale and the settings' ranges, or on a drum
// pane's rows; the slow speed sprays at most one note per 32 ticks; the
// whole stroke is one undo step.
#include "editors/spray_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/clipboard_copy.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "editors/drum_lanes.h"
#include "editors/drum_rows.h"
#include "editors/editor_clicks.h"
#include "editors/lane_kinds.h"
#include "editors/step_entry_values.h"
#include "generators/chord_symbols.h"
#include "model/drum_sets.h"
#include "model/clipboard.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "tests/editors/major_scale_reference.h"
#include "tests/editors/note_editing_fixture.h"
#include "ui/drawing_fonts.h"

namespace {

constexpr double kStrokeSeed = 2.9e16;
const TransposeScale kStrokeScale = {7, {0, 2, 4, 5, 7, 9, 11}};
constexpr int32_t kMostError = kQuarter, kFewest = 50, kLongest = 150, kSoftest = 60, kLoudest = 100;

class SprayStroke : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    kept_ = gSprayTool;
    gSprayTool = SprayToolSettings{};
    SpraySettings& s = gSprayTool.notes;
    s.flagsB = kSprayConstrainToScale;
    s.maximumInterval = kMostError;
    s.pitchInterval = 6;
    s.durationFrom = kFewest;
    s.durationTo = kLongest;
    s.velocityFrom = kSoftest;
    s.velocityTo = kLoudest;
    gSprayTool.key = 2;  // D major
    gSprayTool.scale = kStrokeScale;
    SelectTool(kToolSpray);
    SeedRandomFromFileTime(kStrokeSeed);
  }
  void TearDown() override {
    gSprayTool = kept_;
    NoteEditing::TearDown();
  }
  static bool InDMajor(int pitch) {
    const int degree = (pitch - 2 + 120) % 12;
    return std::find(kStrokeScale.degrees, kStrokeScale.degrees + kStrokeScale.count, degree) != kStrokeScale.degrees + kStrokeScale.count;
  }
  // A drawn line: from each x to the next on the pitch given with it, a
  // point every 8 pixels, released at the last x on the last pitch.
  static std::vector<POINT> DrawnLine(const std::vector<std::pair<int16_t, uint8_t>>& legs) {
    std::vector<POINT> through;
    for (size_t k = 0; k + 1 < legs.size(); ++k) {
      for (int16_t x = legs[k].first; x < legs[k + 1].first; x = int16_t(x + 8))
        through.push_back({x, RowMiddle(0, legs[k].second)});
    }
    through.push_back({legs.back().first, RowMiddle(0, legs.back().second)});
    return through;
  }

  SprayToolSettings kept_{};
};

TEST_F(SprayStroke, HeldStillTheNotesAreTheToolsDrawsAtThePointer) {
  const int32_t tick = BarStart(3);
  const uint8_t pitch = ShownPitch(6);
  Press({XOf(tick), RowMiddle(0, pitch)}, {}, 0, 200);
  std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_FALSE(notes.empty());
  // The same draws again, from the same seed, at the same pointer.
  SeedRandomFromFileTime(kStrokeSeed);
  std::vector<PaintedNote> expected;
  const SprayPointer pointer{TickAtX(XOf(tick)), pitch, 0, nullptr};
  for (size_t k = 0; k < notes.size(); ++k) {
    const SprayedNote n = SprayNote(gSprayTool.notes, pointer, kStrokeScale, gSprayTool.key, int32_t(gStepNoteLength), nullptr);
    ASSERT_FALSE(n.rest);
    expected.push_back({n.time, n.pitch, n.velocity, uint16_t(n.length)});
  }
  const auto byTime = [](const PaintedNote& a, const PaintedNote& b) {
    return std::tie(a.time, a.pitch, a.velocity, a.duration) < std::tie(b.time, b.pitch, b.velocity, b.duration);
  };
  std::sort(notes.begin(), notes.end(), byTime);
  std::sort(expected.begin(), expected.end(), byTime);
  for (size_t k = 0; k < notes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notes[k].time, expected[k].time);
    EXPECT_EQ(notes[k].pitch, expected[k].pitch);
    EXPECT_EQ(notes[k].velocity, expected[k].velocity);
    EXPECT_EQ(notes[k].duration, expected[k].duration);
  }
  EXPECT_EQ(UndoSteps(), 1) << "one stroke, one step";
  EXPECT_TRUE(NotesOf(0).empty());
}

TEST_F(SprayStroke, DraggedEveryNoteLiesInTheScaleAndTheRanges) {
  const int32_t from = BarStart(2), to = BarStart(4);
  const uint8_t pitch = ShownPitch(7);
  std::vector<POINT> through;
  for (int32_t t = from; t <= to; t += kQuarter) through.push_back({XOf(t), RowMiddle(0, pitch)});
  Press({XOf(from), RowMiddle(0, pitch)}, through);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_GE(notes.size(), 2u);
  for (const PaintedNote& n : notes) {
    SCOPED_TRACE(n.time);
    EXPECT_TRUE(InDMajor(n.pitch)) << int(n.pitch);
    EXPECT_GE(n.time, TickAtX(XOf(from)) - kMostError);
    EXPECT_LE(n.time, TickAtX(XOf(to)) + kMostError);
    EXPECT_GE(n.velocity, kSoftest);
    EXPECT_LT(n.velocity, kLoudest);
    EXPECT_GE(n.duration, kFewest);
    EXPECT_LT(n.duration, kLongest);
  }
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(SprayStroke, OnADrumPaneEveryNoteIsOnARowsPitch) {
  ASSERT_NO_FATAL_FAILURE(GiveDrumPane({36, 38, 42}, kLaneDrumStrikes));
  const int16_t rowTwo = int16_t(LaneTop(0) + 1 + 12 * 2 + 6);
  std::vector<POINT> through;
  for (int32_t t = BarStart(2); t <= BarStart(3); t += kQuarter) through.push_back({XOf(t), rowTwo});
  Press({XOf(BarStart(2)), rowTwo}, through);
  const std::vector<PaintedNote> notes = NotesOf(0);
  EXPECT_FALSE(notes.empty());
  for (const PaintedNote& n : notes) EXPECT_TRUE(n.pitch == 36 || n.pitch == 38 || n.pitch == 42) << int(n.pitch);
  EXPECT_EQ(UndoSteps(), 1);
  TakeDrumPane();
}

TEST_F(SprayStroke, TheSettingsTheProgramStartsWithSprayNotesOfTheEditorsLength) {
  gSprayTool = kept_;
  const int32_t tick = BarStart(3);
  Press({XOf(tick), RowMiddle(0, ShownPitch(6))}, {}, 0, 200);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_FALSE(notes.empty());
  for (const PaintedNote& n : notes) {
    EXPECT_EQ(n.duration, int32_t(gStepNoteLength));
    EXPECT_GT(n.velocity, 0) << "audible";
    EXPECT_LE(std::abs(n.time - TickAtX(XOf(tick))), kDefaultClocksPerQuarter / 2);
  }
}

TEST_F(SprayStroke, TheSpeedLimitsHowOftenANoteIsSprayed) {
  struct Case {
    uint8_t speed;
  } const cases[] = {{0}, {2}};
  std::vector<size_t> counts;
  for (const Case& c : cases) {
    gSprayTool.notes.flagsB = uint8_t(kSprayConstrainToScale | (c.speed << kSpraySpeedShift));
    const uint32_t before = TbTicks();
    Press({XOf(BarStart(3)), RowMiddle(0, ShownPitch(6))}, {}, 0, 400);
    const uint32_t elapsed = TbTicks() - before;
    const size_t count = NotesOf(0).size();
    counts.push_back(count);
    if (c.speed == 2) EXPECT_LE(count, elapsed / kSpraySpeedTicks[2] + 1);
    UndoSteps();
  }
  EXPECT_GT(counts[0], counts[1]) << "fast sprays more than slow";
}

TEST_F(SprayStroke, AutoAdvanceLaysNotesFromTheGridPointAtThePointerOneAfterAnother) {
  constexpr uint8_t kEighthCode = 9, kVelocity = 81;
  struct Case {
    const char* name;
    uint8_t flagsB;
    int32_t step, length;  // 0: the editor's length
  } const cases[] = {
      {"the table's eighths", kSprayAutoAdvance, kQuarter / 2, kQuarter / 2},
      {"the editor's duration on the table's eighths", kSprayAutoAdvance | kSprayEditorDuration, kQuarter / 2, 0},
      {"the step-entry length", kSprayAutoAdvance | kSprayStepDuration, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings& s = gSprayTool.notes;
    s.flagsB = uint8_t(kSprayConstrainToScale | c.flagsB);
    s.lengths[0] = {100, kEighthCode};
    s.pitchInterval = 0;
    s.allowedError = 0;
    s.velocityFrom = kVelocity;
    s.velocityTo = kVelocity + 1;
    // Off the grid, nearer the sixteenth after the bar line.
    const int16_t x = XOf(BarStart(3) + kSixteenth * 3 / 4);
    const uint8_t pitch = ShownPitch(8);  // C: between B and C sharp of D major
    Press({x, RowMiddle(0, pitch)}, {}, 0, 600);
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_GE(notes.size(), 2u);
    const int32_t editorLength = int32_t(gStepNoteLength);
    const int32_t step = c.step != 0 ? c.step : editorLength, length = c.length != 0 ? c.length : editorLength;
    // The grid here is the sixteenth, the editor's length.
    const int32_t start = Snapped(TickAtX(x), std::min(editorLength, kSixteenth));
    for (size_t k = 0; k < notes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(notes[k].time, start + int32_t(k) * step);
      EXPECT_EQ(notes[k].pitch, pitch - 1) << "C goes down to B";
      EXPECT_TRUE(InDMajor(notes[k].pitch));
      EXPECT_EQ(notes[k].velocity, kVelocity);
      EXPECT_EQ(notes[k].duration, length);
    }
    EXPECT_EQ(UndoSteps(), 1);
  }
}

TEST_F(SprayStroke, ScaleEntryLaysTheScaleFromThePressToTheReleaseFittedToTheDrag) {
  constexpr uint8_t kVelocity = 81;
  SpraySettings& s = gSprayTool.notes;
  s.flagsA = kSprayMethodScaleEntry << kSprayMethodShift;
  s.velocityFrom = kVelocity;
  s.velocityTo = kVelocity + 1;
  // From A up to the E above in D major, over a bar and a bit: A B C# D E.
  const uint8_t from = ShownPitch(11), to = ShownPitch(4);
  const int16_t x0 = XOf(BarStart(2) + 10), x1 = XOf(BarStart(3) + kSixteenth * 3);
  std::vector<POINT> through;
  for (int16_t x = x0; x < x1; x = int16_t(x + 8)) through.push_back({x, RowMiddle(0, from)});
  through.push_back({x1, RowMiddle(0, to)});
  Press({x0, RowMiddle(0, from)}, through);
  const std::vector<PaintedNote> notes = NotesOf(0);
  // Worked out here: the walk through D major, the start on the sixteenth
  // at the press, the end on the half sixteenth at the release, the step
  // the note length nearest the drag over the count of notes.
  std::vector<int> pitches;
  for (int p = NearestInMajor(from, 2); p <= to; ++p) {
    if (NearestInMajor(p, 2) == p) pitches.push_back(p);  // every tone of the scale on the way
  }
  ASSERT_EQ(notes.size(), pitches.size());
  const int32_t start = Snapped(TickAtX(x0), kSixteenth), end = Snapped(TickAtX(x1), kSixteenth / 2);
  const int32_t step = FittedStep(end - start, int32_t(pitches.size()));
  for (size_t k = 0; k < notes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notes[k].pitch, pitches[k]);
    EXPECT_EQ(notes[k].time, start + int32_t(k) * step) << "straight swing";
    EXPECT_EQ(notes[k].velocity, kVelocity);
    EXPECT_EQ(notes[k].duration, step * gStepLegatoPercent / 100);
  }
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(SprayStroke, KeptToTheMarkersChordsEveryNoteIsAToneOfTheChordInForce) {
  // C from the first bar, A minor from the third.
  struct Change {
    const char* name;
    int32_t time, root, id;
  } const changes[] = {{"C", BarStart(1), 0, 1}, {"Am", BarStart(3), 9, 8}};
  for (const Change& c : changes) {
    Str255 name;
    ASSERT_EQ(AddMarker(PascalFromString(c.name, name), c.time, kMarkerKindMarker, false, 0), noErr);
  }
  for (int32_t n = 0; n < GetMarkerCount(); ++n) {
    for (const Change& c : changes)
      if (GetMarker(n)->time == c.time) GetMarker(n)->chord = ChordWordOf(c.root, c.id);
  }
  SpraySettings& s = gSprayTool.notes;
  s.flagsB = 0;  // the markers' chords, not the scale
  s.maximumInterval = 0;
  s.pitchInterval = 0;
  // The chord tone nearest the pointer's pitch, the lower one at a tie.
  const auto nearestTone = [](int pitch, std::vector<int> classes) {
    for (int d = 0; d < 12; ++d) {
      for (int p : {pitch - d, pitch + d})
        if (std::find(classes.begin(), classes.end(), p % 12) != classes.end()) return p;
    }
    return pitch;
  };
  const uint8_t pitch = ShownPitch(10);  // A sharp
  struct Case {
    int32_t bar;
    std::vector<int> chord;
  } const cases[] = {{2, {0, 4, 7}}, {3, {9, 0, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    Press({XOf(BarStart(c.bar) + kQuarter), RowMiddle(0, pitch)}, {}, 0, 100);
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_FALSE(notes.empty());
    for (const PaintedNote& n : notes) EXPECT_EQ(n.pitch, nearestTone(pitch, c.chord));
    UndoSteps();
  }
  EXPECT_NE(nearestTone(pitch, cases[0].chord), nearestTone(pitch, cases[1].chord)) << "the change is heard";
}

TEST_F(SprayStroke, AKeyPressedDuringAScaleStrokeChangesItsNoteValue) {
  SpraySettings& s = gSprayTool.notes;
  s.flagsA = kSprayMethodScaleEntry << kSprayMethodShift;
  s.flagsB = kSprayConstrainToScale | kSprayEditorDuration;  // steps of the editor's length, not fitted
  const uint8_t from = ShownPitch(11), to = ShownPitch(4);    // A up to E in D major: five notes
  const int16_t x0 = XOf(BarStart(2)), x1 = XOf(BarStart(3));
  std::vector<POINT> through;
  for (int16_t x = x0; x < x1; x = int16_t(x + 16)) through.push_back({x, RowMiddle(0, from)});
  through.push_back({x1, RowMiddle(0, to)});
  const uint16_t keptValues = gNoteValueButtons;
  const float sixteenth = gStepNoteLength;
  // "8" down and up again while the button is held: eighths.
  const uint32_t now = TimeMilliseconds();
  WinScriptKey(now + 60, '8', true, '8');
  WinScriptKey(now + 100, '8', false, '8');
  Press({x0, RowMiddle(0, from)}, through);
  const std::vector<PaintedNote> notes = NotesOf(0);
  ASSERT_EQ(notes.size(), 5u);
  const int32_t start = Snapped(TickAtX(x0), kSixteenth);
  for (size_t k = 0; k < notes.size(); ++k) EXPECT_EQ(notes[k].time, start + int32_t(k) * kQuarter / 2) << k;
  EXPECT_EQ(sixteenth, float(kSixteenth));
  gNoteValueButtons = keptValues;
  RecomputeStepLengths(false);
}

TEST_F(SprayStroke, ScaleDrawWalksTheScaleUpAndBackAsThePointerDrawsIt) {
  SpraySettings& s = gSprayTool.notes;
  s.flagsA = kSprayMethodScaleDraw << kSprayMethodShift;
  s.velocityFrom = 81;
  s.velocityTo = 82;
  // From A up to E, then down towards C (between B and C sharp in D major).
  const uint8_t from = ShownPitch(11), up = ShownPitch(4), back = ShownPitch(8);
  const int16_t x0 = XOf(BarStart(2) + 10), x1 = XOf(BarStart(2) + kBar / 2), x2 = XOf(BarStart(3) + kSixteenth * 3);
  Press({x0, RowMiddle(0, from)}, DrawnLine({{x0, from}, {x1, up}, {x2, back}}));
  const std::vector<PaintedNote> notes = NotesOf(0);
  // Worked out here: every tone of D major from A up to E, then down while
  // not below the C drawn last.
  std::vector<int> pitches;
  for (int p = NearestInMajor(from, 2); p <= up; ++p) {
    if (NearestInMajor(p, 2) == p) pitches.push_back(p);
  }
  for (int p = up - 1; p >= back; --p) {
    if (NearestInMajor(p, 2) == p) pitches.push_back(p);
  }
  ASSERT_EQ(notes.size(), pitches.size());
  const int32_t start = Snapped(TickAtX(x0), kSixteenth), end = Snapped(TickAtX(x2), kSixteenth / 2);
  const int32_t step = FittedStep(end - start, int32_t(pitches.size()));
  for (size_t k = 0; k < notes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notes[k].pitch, pitches[k]);
    EXPECT_EQ(notes[k].time, start + int32_t(k) * step) << "straight swing";
    EXPECT_EQ(notes[k].velocity, 81);
  }
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(SprayStroke, PhrasePasteLaysTheClipboardsPhraseAlongTheStrokeInTheScale) {
  // A phrase of D, B and G going down, on the second track, copied (its
  // first note lands on the pointer's pitch: going down, none is folded).
  const std::vector<PaintedNote> phrase = {
      {BarStart(1), 98, 90, 96}, {BarStart(1) + kQuarter, 95, 90, 96}, {BarStart(1) + 2 * kQuarter, 91, 90, 48}};
  // Selected: with the focus on a note lane a copy takes only the
  // selected notes.
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(1), phrase, {true, true, true}));
  const TrackSelection keptTracks = gTrackSelection;
  gTrackSelection = TrackSelection{};
  SelectTrackRange(1, 1);
  SetRangeTicks(BarStart(1), BarStart(2));
  ASSERT_TRUE(CopySelection());
  gTrackSelection = keptTracks;
  SetRangeTicks(1, 1);
  SpraySettings& s = gSprayTool.notes;
  s.flagsA = kSprayMethodPhrasePaste << kSprayMethodShift;
  // Pressed on E, moved to A before the second bar, released in the
  // third bar: the phrase three times, the third cut at the release.
  const uint8_t first = ShownPitch(4), second = ShownPitch(11);
  const int16_t x0 = XOf(BarStart(2)), x1 = XOf(BarStart(3) - kQuarter), x2 = XOf(BarStart(4) + kQuarter + kSixteenth);
  const std::vector<POINT> through = DrawnLine({{x0, first}, {x1, second}, {x2, second}});
  Press({x0, RowMiddle(0, first)}, through);
  const std::vector<PaintedNote> notes = NotesOf(0);
  // D major's tones, and the phrase moved by the degrees from D to the
  // pointer's pitch.
  std::vector<int> tones;
  for (int p = 0; p < 128; ++p) {
    if (NearestInMajor(p, 2) == p) tones.push_back(p);
  }
  const auto degree = [&](int p) { return int(std::find(tones.begin(), tones.end(), p) - tones.begin()); };
  const int32_t start = Snapped(TickAtX(x0), kSixteenth), end = Snapped(TickAtX(x2), kSixteenth / 2);
  std::vector<PaintedNote> expected;
  for (int32_t copy = 0; start + copy * kBar < end; ++copy) {
    const int pointer = copy == 0 ? first : second;
    for (const PaintedNote& n : phrase) {
      const int32_t time = start + copy * kBar + (n.time - BarStart(1));
      if (time >= end) break;
      expected.push_back({time, uint8_t(tones[size_t(degree(n.pitch) + degree(pointer) - degree(98))]), 0, n.duration});
    }
  }
  ASSERT_EQ(expected.size(), 8u) << "the test's own drag";
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t k = 0; k < notes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notes[k].time, expected[k].time);
    EXPECT_EQ(notes[k].pitch, expected[k].pitch);
    EXPECT_EQ(notes[k].duration, expected[k].duration);
    EXPECT_GE(notes[k].velocity, kSoftest);
    EXPECT_LT(notes[k].velocity, kLoudest);
  }
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(NotesOf(1).size(), phrase.size()) << "the phrase's own track is as it was";

  // With nothing on the clipboard a stroke lays nothing.
  ClearClipboardSection(0);
  gClipboardValid = 0;
  Press({x0, RowMiddle(0, first)}, through);
  EXPECT_TRUE(NotesOf(0).empty());
}

TEST_F(SprayStroke, OnADrumPaneScaleEntryAndScaleDrawWalkTheRows) {
  // Rows in the order added: 36, 38, 42, 46, 49.
  const std::vector<uint8_t> rowPitches = {36, 38, 42, 46, 49};
  ASSERT_NO_FATAL_FAILURE(GiveDrumPane(rowPitches, kLaneDrumStrikes));
  // The middle of each row as the pane lays them out (what lies above the
  // rows counts as the first, so the rows are measured from the second).
  std::vector<int16_t> rowTops(rowPitches.size() + 2, -1);
  for (int16_t y = LaneTop(0); y < LaneTop(0) + 200; ++y) {
    int32_t row = 0;
    DrumRowLayout layout{};
    if (DrumRowAtPaneY(0, y, &row, &layout) && row >= 1 && row <= int32_t(rowPitches.size()) && rowTops[size_t(row)] < 0)
      rowTops[size_t(row)] = y;
  }
  ASSERT_GT(rowTops[3], rowTops[2]);
  const int16_t rowHeight = int16_t(rowTops[3] - rowTops[2]);
  const auto rowY = [&](int row) { return int16_t(rowTops[2] + (row - 2) * rowHeight + rowHeight / 2); };
  struct Case {
    const char* name;
    uint8_t method;
    std::vector<int> drawn;  // the rows the pointer goes through (1-based)
    std::vector<int> rows;   // the rows of the notes, one after another
  };
  const Case cases[] = {
      {"Scale Entry: the rows from the press to the release", kSprayMethodScaleEntry, {1, 5, 4}, {1, 2, 3, 4}},
      {"Scale Draw: down and back up through every row drawn", kSprayMethodScaleDraw, {2, 4, 1}, {2, 3, 4, 3, 2, 1}},
      {"Scale Draw held on a row: one note", kSprayMethodScaleDraw, {3}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSprayTool.notes.flagsA = uint8_t(c.method << kSprayMethodShift);
    const int16_t x0 = XOf(BarStart(2)), end = XOf(BarStart(3) + kQuarter);
    std::vector<POINT> through;
    const int16_t span = int16_t((end - x0) / int16_t(c.drawn.size()));
    for (size_t k = 0; k < c.drawn.size(); ++k) {
      for (int16_t x = int16_t(x0 + span * int16_t(k)); x < x0 + span * int16_t(k + 1); x = int16_t(x + 8))
        through.push_back({x, rowY(c.drawn[k])});
    }
    through.push_back({end, rowY(c.drawn.back())});
    Press({x0, rowY(c.drawn.front())}, through);
    const std::vector<PaintedNote> notes = NotesOf(0);
    ASSERT_EQ(notes.size(), c.rows.size());
    const int32_t start = Snapped(TickAtX(x0), kSixteenth), stop = Snapped(TickAtX(end), kSixteenth / 2);
    const int32_t step = FittedStep(stop - start, int32_t(c.rows.size()));
    for (size_t k = 0; k < notes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(notes[k].pitch, rowPitches[size_t(c.rows[k] - 1)]);
      EXPECT_EQ(notes[k].time, start + int32_t(k) * step);
    }
    EXPECT_EQ(UndoSteps(), 1);
  }
  TakeDrumPane();
}

}  // namespace
