// The notes a selection drag takes in are heard: with the option on, each
// step of the rubber band plays the notes of the selected panes' tracks
// that start inside the new range and were outside the last one, once, in
// time order; a range that shrinks plays nothing, one that grows again
// plays what it takes back; a pane not selected is not heard; with the
// option off nothing plays. The notes are caught where every audition asks
// whether playback should follow, with the note in the event template.
#include "editors/selection_audition.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi/clock/timed_events.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "tests/editors/note_editing_fixture.h"

namespace {

struct Heard {
  int32_t track;
  int32_t pitch;
  bool operator==(const Heard& o) const { return track == o.track && pitch == o.pitch; }
};
std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << "{" << h.track << " p" << h.pitch << "}"; }

std::vector<Heard> gHeard;

int32_t CatchAudition(int32_t port, int32_t) {
  gHeard.push_back({gCurrentTrackNumber, gEventTemplate.data[0]});
  return port;
}

class SelectionAudition : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    GiveHeaderBand(40);
    SelectTool(kToolArrow);
    keptFollow_ = gEditors.MaybeStartPlaybackFollow;
    gEditors.MaybeStartPlaybackFollow = CatchAudition;
    gHeard.clear();
  }
  void TearDown() override {
    gAuditionOnSelect = false;
    gEditors.MaybeStartPlaybackFollow = keptFollow_;
    FlushTimedEventsLocked();
    NoteEditing::TearDown();
  }
  int32_t (*keptFollow_)(int32_t, int32_t) = nullptr;
};

TEST_F(SelectionAudition, ADragPlaysTheNotesEachStepTakesInOnlyWhileTheOptionIsOn) {
  // Track 0 (pane 0): a note on every eighth of bar 2, each at its own
  // pitch; track 1 (panes 1 and 2, not selected) the same notes.
  std::vector<PaintedNote> notes;
  for (int k = 0; k < 8; ++k) notes.push_back({BarStart(2) + k * kQuarter / 2 + 4, uint8_t(60 + k), 90, 40});
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), notes, std::vector<bool>(notes.size(), false)));
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(1), notes, std::vector<bool>(notes.size(), false)));
  const int16_t y = RowMiddle(0, ShownPitch(8));
  // The pointer: on past three notes, on past two more, back over two,
  // then on to the bar's end.
  const int16_t x0 = XOf(BarStart(2) - 30);
  const std::vector<int32_t> ends = {BarStart(2) + 3 * kQuarter / 2 + 40, BarStart(2) + 5 * kQuarter / 2 + 40,
                                     BarStart(2) + 3 * kQuarter / 2 + 40, BarStart(3) - 20};
  // The pointer rests at each place for a few readings.
  std::vector<POINT> path;
  for (int32_t end : ends) path.insert(path.end(), 3, POINT{XOf(end), y});

  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    gAuditionOnSelect = on;
    gHeard.clear();
    gTrackRowMask = 0b001;
    Press({x0, y}, path);
    // The range of each step: from the press's snapped time to the
    // pointer's.
    std::vector<Heard> expected;
    const int32_t anchor = Snapped(TickAtX(x0), kSixteenth);
    int32_t lastEnd = anchor;
    for (const POINT& p : path) {
      const int32_t end = Snapped(TickAtX(p.x), kSixteenth);
      for (const PaintedNote& n : notes) {
        const bool inNew = n.time >= anchor && n.time < end, inOld = n.time >= anchor && n.time < lastEnd;
        if (on && inNew && !inOld) expected.push_back({0, n.pitch});
      }
      lastEnd = end;
    }
    EXPECT_EQ(gHeard, expected);
    // The notes the band gave back and took again are heard twice.
    if (on) EXPECT_GT(expected.size(), notes.size());
    EXPECT_EQ(gSelectionStartTick, anchor);
    EXPECT_EQ(gSelectionEndTick, lastEnd);
  }
}

// Directly: the old and new ranges decide, the pitch range of the forceps
// limits, and the current track and event template are as they were.
TEST_F(SelectionAudition, OnlyNotesNewlyCoveredWithinThePitchRangeAreHeard) {
  std::vector<PaintedNote> notes;
  for (int k = 0; k < 4; ++k) notes.push_back({BarStart(1) + k * kQuarter, uint8_t(50 + 10 * k), 90, 40});
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), notes, std::vector<bool>(notes.size(), false)));
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(1), notes, std::vector<bool>(notes.size(), false)));
  struct Case {
    const char* name;
    int32_t oldStart, oldEnd, newStart, newEnd;
    int16_t low, high;
    uint32_t panes;
    std::vector<Heard> heard;
  };
  const int32_t q = kQuarter;
  const Case cases[] = {
      {"grown at the end", 1, 1 + q, 1, 1 + 3 * q, 0, 127, 0b001, {{0, 60}, {0, 70}}},
      {"grown at the start", 1 + 2 * q, 1 + 4 * q, 1, 1 + 4 * q, 0, 127, 0b001, {{0, 50}, {0, 60}}},
      {"shrunk", 1, 1 + 4 * q, 1, 1 + 2 * q, 0, 127, 0b001, {}},
      {"the end excluded", 1, 1, 1, 1 + q, 0, 127, 0b001, {{0, 50}}},
      {"a pitch range", 1, 1, 1, 1 + 4 * q, 55, 70, 0b001, {{0, 60}, {0, 70}}},
      // Panes 1 and 2 show track 1: its notes play once.
      {"two panes of a track", 1, 1, 1, 1 + 2 * q, 0, 127, 0b111, {{0, 50}, {0, 60}, {1, 50}, {1, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gHeard.clear();
    gTrackRowMask = c.panes;
    gNoteRangeLow = c.low;
    gNoteRangeHigh = c.high;
    SelectTrackNumber(1);
    gEventTemplate.data[0] = 33;
    AuditionNotesInRange(c.oldStart, c.oldEnd, c.newStart, c.newEnd);
    EXPECT_EQ(gHeard, c.heard);
    EXPECT_EQ(gCurrentTrackNumber, 1);
    EXPECT_EQ(gEventTemplate.data[0], 33);
  }
  gNoteRangeLow = kNoPitchRangeLow;
  gNoteRangeHigh = kNoPitchRangeHigh;
}

}  // namespace
