// The bar tool's drag of a bar line, by scripted mouse input on the
// headless desktop at 16 clocks a pixel, 4/4 at 384 clocks a quarter and
// 120 beats a minute. Dragging the line at the start of bar 3 right by δ
// clocks makes bar 2 take the material up to where the line was let go:
// every event from bar 2 on moves to start + (t - start) x L / (L + δ)
// (L the bar's 1536 clocks, truncated), a note's duration scales alike,
// and the tempo from bar 2 on becomes the fastest tempo a tick of which
// lasts no less than (L + δ) / L ticks at 120: 1200 x L / (L + δ) tenths,
// rounded down, so that everything keeps its place in real time. One undo
// step; the track selection and the edit range stay as they were.
#include "editors/bar_line_drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/tempo_changes.h"
#include "editors/editor_clicks.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/tempo_tables.h"
#include "model/time_ruler.h"
#include "tests/editors/note_editing_fixture.h"

namespace {

constexpr int32_t kTempo = 1200;
constexpr int16_t kPixels = 8;  // the line's move

class BarLineDrag : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    gClocksPerQuarter = kQuarter;
    LoadTempoTables();
    gCurrentSection->defaultTempo = kTempo;
    gViewStartTick = 1;
    SelectTool(kToolBarMove);
  }

  static int16_t LineX(int32_t bar) { return XOf(BarStart(bar)); }
};

TEST_F(BarLineDrag, ALineDraggedScalesTheSongFromTheBarBeforeItKeepingItsRealTime) {
  const std::vector<PaintedNote> notes0 = {{BarStart(1) + 100, 60, 90, 200},
                                           {BarStart(2) + 10, 62, 90, 384},
                                           {BarStart(3) + 130, 64, 90, 96},
                                           {BarStart(5) + 7, 65, 90, 1000}};
  const std::vector<PaintedNote> notes1 = {{BarStart(2), 48, 80, 1536}, {BarStart(8) + 33, 50, 80, 48}};
  GiveNotes(TrackAt(0), notes0, std::vector<bool>(notes0.size(), false));
  GiveNotes(TrackAt(1), notes1, std::vector<bool>(notes1.size(), false));
  SetRangeTicks(BarStart(1), BarStart(2));
  SelectTrackRange(0, 0);  // the pressed pane's track, not every track
  const TrackSelection selectionBefore = gTrackSelection;
  const int32_t sectionEnd = gCurrentSection->sectionLength;

  // Let go where pressed: nothing happens.
  Press({LineX(3), LaneMiddle(0)}, {{LineX(3), LaneMiddle(0)}});
  EXPECT_EQ(NotesOf(0).size(), notes0.size());
  EXPECT_EQ(NotesOf(0)[2].time, notes0[2].time);
  EXPECT_EQ(UndoSteps(), 0);

  // A press a little before the line grabs it too.
  const int32_t start = BarStart(2), length = kBar, kMoved = kPixels << kZoomLevel;
  const double factor = double(length) / double(length + kMoved);
  const double rangeDuration = double(TicksToSubframes(sectionEnd)) - TicksToSubframes(start);
  std::vector<double> realTimes;
  for (const PaintedNote& n : notes0) realTimes.push_back(TicksToSubframes(n.time));
  const int16_t x = int16_t(LineX(3) - 1);
  Press({x, LaneMiddle(0)}, {{int16_t(x + kPixels / 2), LaneMiddle(0)}, {int16_t(x + kPixels), LaneMiddle(0)}});

  const auto scaled = [&](int32_t t) { return t < start ? t : start + int32_t(std::trunc((t - start) * factor)); };
  const auto scaledLength = [&](int32_t d) { return std::max(1, int32_t(std::trunc(d * factor))); };
  const std::vector<PaintedNote> after0 = NotesOf(0), after1 = NotesOf(1);
  ASSERT_EQ(after0.size(), notes0.size());
  ASSERT_EQ(after1.size(), notes1.size());
  for (size_t k = 0; k < notes0.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(after0[k].time, scaled(notes0[k].time));
    EXPECT_EQ(after0[k].duration, notes0[k].time < start ? notes0[k].duration : scaledLength(notes0[k].duration));
  }
  for (size_t k = 0; k < notes1.size(); ++k) EXPECT_EQ(after1[k].time, scaled(notes1[k].time));

  // The tempo from the bar before the line on, and the real time of each
  // note within what a tenth of a beat a minute and a tick amount to.
  const int32_t fitted = int32_t(std::floor(double(kTempo) * length / (length + kMoved)));
  EXPECT_EQ(TempoInForceAt(start), fitted);
  EXPECT_EQ(TempoInForceAt(start - 1), kTempo);
  const double tick = TicksToSubframesAtTempo(fitted, 1);
  for (size_t k = 0; k < notes0.size(); ++k) {
    SCOPED_TRACE(k);
    const double elapsed = realTimes[k] - TicksToSubframes(start);
    const double allowed = notes0[k].time < start ? 0.0 : std::max(elapsed, 0.0) / fitted + tick + 1.0;
    EXPECT_LE(std::abs(TicksToSubframes(after0[k].time) - realTimes[k]), allowed);
  }
  // From the bar before the line to the section's end the song lasts what
  // it lasted.
  EXPECT_LE(std::abs(double(TicksToSubframes(scaled(sectionEnd))) - TicksToSubframes(start) - rangeDuration),
            tick + 1.0);
  EXPECT_EQ(gSelectionStartTick, BarStart(1));
  EXPECT_EQ(gSelectionEndTick, BarStart(2));
  EXPECT_EQ(std::memcmp(&gTrackSelection, &selectionBefore, sizeof selectionBefore), 0);

  // One undo step gives back the notes and the tempo.
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(NotesOf(0)[3].time, notes0[3].time);
  EXPECT_EQ(NotesOf(1)[1].time, notes1[1].time);
  EXPECT_EQ(TempoInForceAt(start), kTempo);
}

}  // namespace
