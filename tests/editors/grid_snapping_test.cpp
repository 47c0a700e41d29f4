// The editor's grid: times snapped within their bar with swing, the step
// lengths of the note-value buttons, the grid length at a time, the
// auto-scroll pacing and the axis decision of a drag, and the drag loop
// itself on a headless window driven by scripted mouse input on the
// virtual clock. Expected values come from the formulas: snapped = bar
// start + trunc(index x step + (odd index ? (2 x swing / 100 - 1) x step :
// 0)); a set's length = sum(whole >> i) x (3 with the dot else 2) / (7, 5,
// 3 or 2).
#include "editors/grid_snapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editors/step_entry_values.h"
#include "editors/tool_drag.h"
#include "model/conductor_bars.h"
#include "model/resolution.h"
#include "platform/draw/port.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"

namespace {

constexpr int32_t kQuarter = 384;
constexpr int32_t kBar = 4 * kQuarter;
int32_t BarStart(int32_t bar) { return 1 + (bar - 1) * kBar; }  // bars counted from 1

int32_t Expected(int32_t bar, int32_t offset, bool round, float step, int16_t swing) {
  const int32_t s = int32_t(step);
  const int32_t index = round ? (offset + s / 2) / s : int32_t(float(offset) / step);
  double snapped = double(float(index) * step);
  if (index % 2 == 1) snapped += (2.0 * swing / 100.0 - 1.0) * step;
  return BarStart(bar) + int32_t(float(snapped));
}

class GridSnapping : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = kQuarter;
    gCurrentSection->sectionLength = BarStart(20);
    gSnapOrigin = 0;
    gSnapToGridOn = true;
    gQuantizeLength = 0;
    gBarGridStep = 0.0f;
  }
  void TearDown() override {
    gNoteValueButtons = 0x04;
    RecomputeStepLengths(false);
    TrackSong::TearDown();
  }
};

TEST_F(GridSnapping, TimesSnapWithinTheirBarWithSwing) {
  struct Case {
    int32_t bar, offset;
    bool round;
    float step;
    int16_t swing;
  };
  const Case cases[] = {
      {1, 100, true, 96.0f, 66},   // index 1 swings 0.32 steps later: 126
      {1, 100, true, 96.0f, 34},   // and earlier
      {3, 100, true, 96.0f, 50},   // straight: no offset moves
      {3, 47, true, 96.0f, 50},    // rounds down
      {3, 48, true, 96.0f, 50},    // halves round up
      {2, 191, false, 96.0f, 50},  // floor
      {2, 0, true, 96.0f, 66},     // the first clock of a bar stays in it
      {4, 1530, true, 96.0f, 50},  // the last clocks of a bar snap to the next bar line
      {2, 300, true, 128.0f, 50},  // a triplet grid
      {5, 1000, false, 76.8f, 50}, // a fractional step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bar " << c.bar << " offset " << c.offset << " step " << c.step);
    EXPECT_EQ(SnapTimeToGrid(BarStart(c.bar) + c.offset, c.round, c.step, c.swing),
              Expected(c.bar, c.offset, c.round, c.step, c.swing));
  }
  EXPECT_EQ(SnapTimeToGrid(BarStart(1) + 100, true, 96.0f, 66), BarStart(1) + 126);
}

TEST_F(GridSnapping, TheCurrentGridKeepsTheGrabbedOffsetAndNeverGivesLessThanOne) {
  gNoteValueButtons = 0x10;  // sixteenths
  RecomputeStepLengths(false);
  ASSERT_EQ(EditorGridValue(), float(kQuarter / 4));
  EXPECT_EQ(SnapToCurrentGrid(BarStart(2) + 50, true, 0.0f, true), BarStart(2) + 96);  // (50 + 48) / 96 = 1
  EXPECT_EQ(SnapToCurrentGrid(BarStart(2) + 50, false, 0.0f, true), BarStart(2) + 50);
  // A grab 30 clocks into a note: the note's start lands on the grid.
  gSnapOrigin = 30;
  EXPECT_EQ(SnapToCurrentGrid(BarStart(2) + 30 + 100, true, 0.0f, true) - 30, BarStart(2) + 96);
  gSnapOrigin = 0;
  EXPECT_EQ(SnapToCurrentGrid(-500, false, 0.0f, true), 1);
  // The quantize length and a drag's bar-grid step take the place of the
  // note length.
  gQuantizeLength = 128;
  EXPECT_EQ(EditorGridValue(), 128.0f);
  gBarGridStep = 768.0f;
  EXPECT_EQ(EditorGridValue(), 768.0f);
  EXPECT_TRUE(IsTripletStep(float(gNoteLengths[2] / 8)));
  EXPECT_FALSE(IsTripletStep(96.0f));
}

TEST_F(GridSnapping, NoteValueButtonsGiveTheirLengths) {
  struct Case {
    uint16_t set;
    double length;
  };
  const double whole = 4.0 * kQuarter;
  const Case cases[] = {
      {0x04, whole / 4},                                   // quarter
      {0x04 | kNoteValueTriplet, whole / 4 * 2 / 3},       // quarter triplet
      {0x04 | kNoteValueDot, whole / 4 * 3 / 2},           // dotted quarter
      {0x08 | kNoteValueQuintuplet, whole / 8 * 2 / 5},    // "5" on an eighth
      {0x08 | kNoteValueSeptuplet, whole / 8 * 2 / 7},     // "7"
      {0x04 | kNoteValueDot | kNoteValueTriplet, whole / 4},  // dot with triplet: plain
      {0x04 | 0x08, whole / 4 + whole / 8},                // two values add
      {0x40, whole / 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << std::hex << c.set);
    EXPECT_FLOAT_EQ(NoteSetLength(c.set), float(c.length));
  }
  // The quantize set: whole clocks, none when it equals the step length.
  gNoteValueButtons = 0x04;
  RecomputeStepLengths(false);
  gQuantizeValueButtons = 0x08;
  RecomputeStepLengths(true);
  EXPECT_EQ(gQuantizeLength, kQuarter / 2);
  gQuantizeValueButtons = 0x04;
  RecomputeStepLengths(true);
  EXPECT_EQ(gQuantizeLength, 0);
}

TEST_F(GridSnapping, TheGridLengthReachesTheNextSwungPoint) {
  gNoteValueButtons = 0x10;
  RecomputeStepLengths(false);
  for (int16_t swing : {int16_t(0), int16_t(50)}) EXPECT_EQ(GridLengthAt(BarStart(2), swing), 96.0f);
  // From a bar line the next point is index 1, swung.
  EXPECT_EQ(GridLengthAt(BarStart(2), 66), float(Expected(2, 95, true, 96.0f, 66) - BarStart(2)));
  EXPECT_EQ(GridLengthAt(BarStart(2) + 126, 66), float(Expected(2, 126 + 95, true, 96.0f, 66) - (BarStart(2) + 126)));
}

TEST(AutoScrollPacing, StepsShrinkBySevenEighthsAndStartAgainAfterLeaving) {
  AutoScrollPacer pacer;
  std::vector<uint32_t> stepsAt;
  uint32_t now = 1000;
  for (; now < 1200; ++now)
    if (pacer.Step(now, kZoneRight, false)) stepsAt.push_back(now);
  std::vector<uint32_t> expected{1000};
  for (uint32_t wait = kFirstScrollWait; expected.size() < stepsAt.size(); wait = wait * 7 / 8)
    expected.push_back(expected.back() + wait);
  // Waits of 20, 17, ... 1, then none: a step on every pass.
  ASSERT_GE(stepsAt.size(), 20u);
  EXPECT_EQ(std::vector<uint32_t>(stepsAt.begin(), stepsAt.begin() + 14),
            std::vector<uint32_t>(expected.begin(), expected.begin() + 14));
  for (size_t k = 14; k < 20; ++k) EXPECT_EQ(stepsAt[k] - stepsAt[k - 1], 1u) << k;
  // Out of the zones, then back: at once, then 30 ticks.
  pacer.Step(now++, kZoneNone, false);
  ASSERT_TRUE(pacer.Step(now, kZoneLeft, false));
  EXPECT_FALSE(pacer.Step(now + kRestartScrollWait - 1, kZoneLeft, false));
  EXPECT_TRUE(pacer.Step(now + kRestartScrollWait, kZoneLeft, false));
  // The inner part of a zone always waits 22 ticks.
  AutoScrollPacer slow;
  uint32_t last = 0;
  int steps = 0;
  for (uint32_t t = 0; t < 100; ++t)
    if (slow.Step(t, kZoneTop, true)) {
      if (steps++ > 0) EXPECT_EQ(t - last, kSlowScrollWait);
      last = t;
    }
  EXPECT_EQ(steps, 5);
}

TEST(DragAxis, TheFirstClearMovementDecides) {
  struct Case {
    int16_t dx, dy, mode;
  };
  const Case cases[] = {{3, 3, kDragUndecided}, {4, 4, kDragTimeOnly},  {-4, 5, kDragPitchOnly},
                        {0, -4, kDragPitchOnly}, {-6, 2, kDragTimeOnly}, {0, 0, kDragUndecided}};
  for (const Case& c : cases) EXPECT_EQ(DecideDragAxis(c.dx, c.dy), c.mode) << c.dx << "," << c.dy;
}

// The drag loop on a real window: the follow routine sees the pointer, the
// zone at the right scrolls on the series of waits, leaving the area puts
// the start back and cancels.
class ToolDragLoop : public testing::Test {
 protected:
  static constexpr int16_t kWidth = 400, kHeight = 200;
  void SetUp() override {
    frame_ = OpenDialogFrame();
    window_ = CreateWindowEx(0, "Static", "Drag", WS_POPUP | WS_VISIBLE, 30, 40, kWidth, kHeight, 0, 0, 0, nullptr);
    port_ = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
    TbPortCurrentSet(port_);
    areas_.area = {0, 0, kHeight, kWidth};
    areas_.right = {10, int16_t(kWidth - 8), int16_t(kHeight - 10), kWidth};
    areas_.left = {10, 0, int16_t(kHeight - 10), 8};
    areas_.bottom = {int16_t(kHeight - 10), 0, kHeight, kWidth};
    areas_.top = {0, 0, 10, kWidth};
    gDragAxisMode = kDragFree;
  }
  void TearDown() override {
    TbPortCurrentSet(nullptr);
    CloseDialogFrame();
  }

  struct Seen {
    std::vector<Point> followed;
    std::vector<uint32_t> scrolledAt;
    int restored = 0;
  };
  static Point At(int32_t h, int32_t v) { return Point{int16_t(v), int16_t(h)}; }
  static void Follow(void* c, Point p) { static_cast<Seen*>(c)->followed.push_back(p); }
  static void Restore(void* c) { ++static_cast<Seen*>(c)->restored; }
  static void Scroll(void* c, ScrollZone) { static_cast<Seen*>(c)->scrolledAt.push_back(TbTicks()); }

  // Press at from, then each point `stepMs` apart, release after the last.
  OSErr Drag(Point from, const std::vector<Point>& through, Seen* seen, uint32_t stepMs = 20) {
    uint32_t at = TimeMilliseconds() + 10;
    POINT s{from.h, from.v};
    ClientToScreen(window_, &s);
    WinScriptMouseMove(at, s.x, s.y);
    WinScriptButton(at, WinButton::kLeft, true);
    for (const Point& p : through) {
      POINT q{p.h, p.v};
      ClientToScreen(window_, &q);
      WinScriptMouseMove(at += stepMs, q.x, q.y);
    }
    WinScriptButton(at + stepMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    const ToolDragRecord record{seen, Follow, Restore, Scroll};
    return TrackToolDrag(record, from, areas_);
  }

  HWND frame_ = 0, window_ = 0;
  TbPort* port_ = nullptr;
  ToolDragAreas areas_{};
};

TEST_F(ToolDragLoop, ThePointerIsFollowedAndTheRightZoneScrollsFasterAndFaster) {
  Seen seen;
  std::vector<Point> through{At(60, 60), At(120, 70)};
  // Held in the right zone, one scripted move a millisecond so that every
  // platform tick is seen.
  for (int ms = 0; ms < 2200; ++ms) through.push_back(At(kWidth - 3, 70));
  ASSERT_EQ(Drag(At(50, 50), through, &seen, 1), noErr);
  // The pointer rests at first (a pass every 34 ms), then stays in the zone.
  ASSERT_FALSE(seen.followed.empty());
  EXPECT_EQ(seen.followed.back().h, kWidth - 3);
  EXPECT_EQ(seen.followed.back().v, 70);
  ASSERT_GE(seen.scrolledAt.size(), 14u);
  uint32_t wait = kFirstScrollWait;
  for (size_t k = 1; k < 14; ++k, wait = wait * 7 / 8)
    EXPECT_EQ(seen.scrolledAt[k] - seen.scrolledAt[k - 1], wait) << "step " << k;
  EXPECT_EQ(seen.restored, 0);
}

TEST_F(ToolDragLoop, LeavingTheAreaPutsTheStartBackAndCancels) {
  Seen seen;
  EXPECT_EQ(Drag(At(50, 50), {At(80, 60), At(kWidth + 30, 60)}, &seen), kErrDragCancelled);
  EXPECT_GE(seen.restored, 1);
  // An undecided drag that never moves becomes time-only and its start is
  // applied once more.
  Seen still;
  gDragAxisMode = kDragUndecided;
  EXPECT_EQ(Drag(At(50, 50), {At(52, 51)}, &still), noErr);
  EXPECT_EQ(gDragAxisMode, kDragTimeOnly);
  ASSERT_EQ(still.followed.size(), 1u);
  EXPECT_EQ(still.followed[0].h, 50);
}

}  // namespace
