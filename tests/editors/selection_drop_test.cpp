// The graphic editor's selection carried off by an Alt-press inside the
// edit range and dropped on a pane, by scripted mouse input on the
// headless desktop at 16 clocks a pixel with the sixteenth grid. The
// window layer's drag is played here by a hook that follows the held
// button and lands the drop where the pointer was let go. The range moves
// by the snapped time under the drop less the snapped time pressed, to the
// dropped-on pane's track; Alt held at the drop copies; each drop is one
// undo step; a drop that would move nothing, or between an audio and a
// MIDI track, changes nothing.
#include "editors/selection_drop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editors/dropped_files.h"
#include "editors/editor_window_hooks.h"
#include "editors/position_readout.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "tests/editors/selection_drag_fixture.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// What the scripted drag saw and what the drop is to hold.
struct ScriptedDrag {
  int32_t calls = 0;
  Rect area{};
  uint16_t keysAtDrop = 0;
};
ScriptedDrag gScripted;

void FollowAndDrop(const Rect* area) {
  ++gScripted.calls;
  gScripted.area = *area;
  EXPECT_TRUE(SelectionDragRunning());
  while (IsMouseButtonStillDown()) HoldButtonForTicks(1);
  gKeyModifiers = gScripted.keysAtDrop;
  DropEditorSelection();
  gKeyModifiers = 0;
}

class SelectionDrop : public SelectionDragEditor {
 protected:
  void SetUp() override {
    SetUpDrag(FollowAndDrop);
    if (HasFatalFailure()) return;
    gScripted = ScriptedDrag{};
    // The notes in the range are selected, as the arrow's range leaves them.
    GiveNotes(TrackAt(0), notes0_, {false, true, true, false});
    GiveNotes(TrackAt(1), notes1_, std::vector<bool>(notes1_.size(), false));
    SelectBarTwoOfTrackZero();
  }
  static std::vector<PaintedNote> Shifted(const std::vector<PaintedNote>& notes, int32_t by) {
    std::vector<PaintedNote> shifted = notes;
    for (PaintedNote& n : shifted) n.time += by;
    return shifted;
  }
  static bool Same(const std::vector<PaintedNote>& a, const std::vector<PaintedNote>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
      if (a[k].time != b[k].time || a[k].pitch != b[k].pitch || a[k].duration != b[k].duration) return false;
    }
    return true;
  }

  // Bar 2 holds the two middle notes of track 0.
  const std::vector<PaintedNote> notes0_ = {{BarStart(1) + 10, 60, 90, 96},
                                            {BarStart(2) + 50, 62, 90, 100},
                                            {BarStart(2) + 700, 64, 80, 200},
                                            {BarStart(4), 65, 90, 96}};
  const std::vector<PaintedNote> inRange_ = {notes0_[1], notes0_[2]};
  const std::vector<PaintedNote> outOfRange_ = {notes0_[0], notes0_[3]};
  const std::vector<PaintedNote> notes1_ = {{BarStart(6) + 3, 70, 90, 48}};
};

// A press inside bar 2 of pane 0 (track 0) dragged to another pane and
// some pixels along, with the keys held at the drop.
TEST_F(SelectionDrop, ADroppedSelectionMovesOrWithAltCopiesToThePanesTrackByTheSnappedOffset) {
  struct Case {
    const char* name;
    int16_t toSlot;
    int16_t dx;
    uint16_t keysAtDrop;
    int32_t toTrack;
    bool copies;
  };
  const Case cases[] = {
      {"to track 1, later", 1, 37, 0, 1, false},
      {"to track 1's second pane, earlier", 2, -21, 0, 1, false},
      {"copied with Alt", 1, 45, kModifierOption, 1, true},
      {"within track 0, later", 0, 50, 0, 0, false},
  };
  const int16_t x = int16_t(XOf(BarStart(2)) + 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gScripted.keysAtDrop = c.keysAtDrop;
    const int32_t calls = gScripted.calls;
    const int16_t toX = int16_t(x + c.dx);
    Press({x, LaneMiddle(0)}, {{int16_t(x + c.dx / 2), LaneMiddle(c.toSlot)}, {toX, LaneMiddle(c.toSlot)}},
          kModifierOption);
    ASSERT_EQ(gScripted.calls, calls + 1) << "the press started the drag out";
    const int32_t offset = SnappedAt(toX) - SnappedAt(x);
    ASSERT_NE(offset, 0);
    // The image is the pressed pane's selection rectangle.
    EXPECT_EQ(gScripted.area.left, XOf(BarStart(2)));
    EXPECT_EQ(gScripted.area.right, XOf(BarStart(3)));
    EXPECT_EQ(gScripted.area.top, LaneTop(0));

    std::vector<PaintedNote> want0 = c.copies ? notes0_ : outOfRange_;
    std::vector<PaintedNote> want1 = notes1_;
    std::vector<PaintedNote>& target = c.toTrack == 0 ? want0 : want1;
    for (const PaintedNote& n : Shifted(inRange_, offset)) target.push_back(n);
    std::sort(target.begin(), target.end(), [](auto& a, auto& b) { return a.time < b.time; });
    EXPECT_TRUE(Same(NotesOf(0), want0));
    EXPECT_TRUE(Same(NotesOf(1), want1));
    EXPECT_EQ(gSelectionStartTick, BarStart(2) + offset);
    EXPECT_EQ(gSelectionEndTick, BarStart(3) + offset);

    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(Same(NotesOf(0), notes0_));
    EXPECT_TRUE(Same(NotesOf(1), notes1_));
    SelectBarTwoOfTrackZero();
  }
}

TEST_F(SelectionDrop, ADropThatMovesNothingOrCrossesTrackKindsChangesNothing) {
  const int16_t x = int16_t(XOf(BarStart(2)) + 20);
  // Back on its own pane within the same sixteenth.
  Press({x, LaneMiddle(0)}, {{x, int16_t(LaneMiddle(0) + 3)}}, kModifierOption);
  EXPECT_EQ(gScripted.calls, 1);
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_TRUE(Same(NotesOf(0), notes0_));
  // Onto an audio track.
  TrackAt(1)->kind = kTrackKindAudio;
  Press({x, LaneMiddle(0)}, {{int16_t(x + 40), LaneMiddle(1)}}, kModifierOption);
  EXPECT_EQ(gScripted.calls, 2);
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_TRUE(Same(NotesOf(0), notes0_));
  EXPECT_TRUE(Same(NotesOf(1), notes1_));
  EXPECT_EQ(MoveSelectionToPane(1, BarStart(3)), kErrNoInsertTarget);
  TrackAt(1)->kind = 0;
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SelectionDrop, WithoutAltOrOutsideTheRangeOrUnmovedThePressSelectsAsEver) {
  const int16_t inside = int16_t(XOf(BarStart(2)) + 20), outside = int16_t(XOf(BarStart(3)) + 20);
  struct Case {
    const char* name;
    int16_t x;
    uint16_t modifiers;
    int16_t dx;
  };
  const Case cases[] = {
      {"no Alt", inside, 0, 30},
      {"outside the range", outside, kModifierOption, 30},
      {"let go unmoved", inside, kModifierOption, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRangeTicks(BarStart(2), BarStart(3));
    Press({c.x, LaneMiddle(0)}, {{int16_t(c.x + c.dx), LaneMiddle(0)}}, c.modifiers);
    EXPECT_EQ(gScripted.calls, 0);
    // The arrow drew a new range from the press.
    EXPECT_EQ(gSelectionStartTick, SnappedAt(c.x));
    EXPECT_TRUE(Same(NotesOf(0), notes0_));
    EXPECT_EQ(UndoSteps(), 0);
  }
  // Dropped on the editor while no drag of its own runs.
  DropEditorSelection();
  EXPECT_TRUE(Same(NotesOf(0), notes0_));
}

// The time a drag over the editor points at, and its scrolling at the
// edges: a bar at 16 clocks a pixel is 96 pixels; the readout shows the
// time pointed at.
TEST_F(SelectionDrop, ADragOverTheEditorPointsAtTheSnappedTimeOrABarAndScrollsAtTheEdges) {
  ASSERT_NO_FATAL_FAILURE(GiveTimeScrollBar());
  const int16_t middle = LaneMiddle(0);
  const int16_t x = int16_t(XOf(BarStart(3)) + 40);
  EXPECT_EQ(DragOverEditor(false, {middle, x}), SnappedAt(x));
  EXPECT_EQ(DragOverEditor(true, {middle, x}), SnappedAt(x)) << "with the grid on a section snaps too";
  gSnapToGridOn = false;
  EXPECT_EQ(DragOverEditor(true, {middle, x}), BarStart(3));
  EXPECT_EQ(DragOverEditor(false, {middle, x}), TickAtX(x));
  gSnapToGridOn = true;
  EXPECT_EQ(gViewStartTick, 1) << "no scrolling away from the edges";
  // The readout shows the time pointed at, as bar:beat:clock.
  const int32_t pointed = DragOverEditor(false, {middle, int16_t(x + 7)});
  char position[32];
  std::snprintf(position, sizeof position, "%d:%02d:%03d", (pointed - 1) / kBar + 1, (pointed - 1) % kBar / kQuarter + 1,
                (pointed - 1) % kQuarter);
  EXPECT_EQ(gEditorReadout.time, position);
  // Near the right edge the view moves on one step, left of the origin back.
  DragOverEditor(false, {middle, int16_t(LanesRight() - kDropScrollZone)});
  const int32_t scrolled = gViewStartTick;
  EXPECT_GT(scrolled, 1);
  DragOverEditor(false, {middle, int16_t(LanesRight() - kDropScrollZone - 1)});
  EXPECT_EQ(gViewStartTick, scrolled);
  DragOverEditor(false, {middle, int16_t(kOrigin - 1)});
  EXPECT_EQ(gViewStartTick, 1);
  RemoveTimeScrollBar();
}

}  // namespace
