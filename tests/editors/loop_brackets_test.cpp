// A looped track's brackets in its editor pane: the pass playing counted
// from 1 up to the loop's count only while the song plays inside the loop,
// the brackets drawn at the x of the loop's start and before its end (the
// lane's ground left elsewhere), and a click on two loops' shared bracket
// area naming the later loop, whose Looping Options dialog it opens.
#include "editors/loop_brackets.h"

#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_hit_tests.h"
#include "editors/lane_kinds.h"
#include "model/current_state.h"
#include "model/loops.h"
#include "model/section_flags.h"
#include "core/ui_hooks.h"
#include "model/windows_hooks.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/model/track_song_fixture.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

constexpr int16_t kPaneTracks[EditorPanesWindow::kPaneCount] = {0, 1, 1};
constexpr int32_t kBar = 4 * 384;

class LoopBrackets : public TrackSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kPaneTracks));
  }
  void TearDown() override {
    gPlaying = 0;
    CloseEditor();
    TrackSong::TearDown();
  }
  void AddLoop(int32_t start, int32_t end, int32_t count) {
    const LoopParameters loop{start, end, count};
    ASSERT_EQ(AddLoopEntry(&loop, TrackAt(0)), 0);
  }
  static LoopEntry& Entry(int32_t i) { return ViewLoopRecord(GetTrackByIndex(0)->loopRecord).entries[i]; }
};

TEST_F(LoopBrackets, ThePassCountsFromOneUpToTheCountWhilePlayingInside) {
  AddLoop(1 + kBar, 1 + 2 * kBar, 3);
  const int32_t spanEnd = 1 + kBar + 3 * kBar;
  struct Case {
    bool playing;
    int32_t pass;  // as the engine keeps it
    int32_t tick;
    int32_t shown;
  } const cases[] = {
      {false, 0, 1 + kBar, 0},      {true, 0, kBar, 0},            {true, 0, 1 + kBar, 1},
      {true, 1, 1 + kBar + 10, 2},  {true, 2, spanEnd - 1, 3},     {true, 5, spanEnd - 1, 3},
      {true, 2, spanEnd, 0},
  };
  for (const Case& c : cases) {
    gPlaying = c.playing ? 1 : 0;
    Entry(0).pass = c.pass;
    EXPECT_EQ(CurrentLoopPass(TrackAt(0), 0, c.tick), c.shown) << c.tick << " pass " << c.pass;
  }
  // An endless loop counts on.
  AddLoop(1 + 8 * kBar, 1 + 9 * kBar, 0);
  gPlaying = 1;
  Entry(1).pass = 41;
  EXPECT_EQ(CurrentLoopPass(TrackAt(0), 1, 1 + 100 * kBar), 42);
}

TEST_F(LoopBrackets, BracketsDrawnAtTheLoopAndClickedLaterLoopFirst) {
  AddLoop(1 + 4 * 16, 1 + 20 * 16, 2);  // columns 4 and 20 at 16 clocks a pixel
  AddLoop(1 + 20 * 16 - 8, 1 + 40 * 16, 4);  // starts where the first one's end bracket lies
  const uint32_t ground = PixelAt(LanesRight() - 2, LaneTop(0) + 2);
  TbPortCurrentSet(editor_.port);
  DrawTrackLoopBrackets(0);
  // The start bracket's upright at the start's x, the end bracket's at the
  // column before the end's x.
  const int16_t startX = XOf(1 + 4 * 16), endX = XOf(1 + 20 * 16);
  const Rect start = LoopStartBracketRect(0, 1 + 4 * 16);
  EXPECT_EQ(start.left, startX);
  EXPECT_EQ(start.top, LaneTop(0) + 1);
  EXPECT_EQ(LoopEndBracketRect(0, 1 + 20 * 16).right, endX);
  EXPECT_NE(PixelAt(startX, LaneTop(0) + 1 + kLoopBracketHeight / 2), ground);
  EXPECT_NE(PixelAt(endX - 1, LaneTop(0) + 3 + kLoopBracketHeight / 2), ground);
  // Between the bracket's arms the lane shows as it was painted.
  EXPECT_EQ(PixelAt(startX + 2, LaneTop(0) + 1 + kLoopBracketHeight / 2), PixelAt(startX + 2, PaneTop(1) - 2));

  // Only a track that loops has brackets to hit.
  // The first loop's end bracket and the second's start bracket overlap.
  const Point shared{int16_t(LaneTop(0) + 5), int16_t(endX - 1)};
  TrackAt(0)->playFlags &= uint8_t(~kTrackLoops);
  EXPECT_EQ(HitTrackLoopBracket(0, shared), -1);
  TrackAt(0)->playFlags |= kTrackLoops;
  EXPECT_EQ(HitTrackLoopBracket(0, shared), 1);
  EXPECT_EQ(HitTrackLoopBracket(0, Point{int16_t(LaneTop(0) + 5), int16_t(startX + 2)}), 0);
  EXPECT_EQ(HitTrackLoopBracket(0, Point{int16_t(LaneTop(0) + 40), int16_t(startX + 2)}), -1);
  // Through the lane's hit test, when asked for.
  gCurrentEditorTrackSlot = 0;
  gMousePoint = shared;
  int16_t loop = -1;
  EXPECT_EQ(HitTestLaneEvents(kHitLoopBrackets, &loop), kLaneHitLoopBracket);
  EXPECT_EQ(loop, 1);
  EXPECT_EQ(HitTestLaneEvents(kHitNotes, &loop), kLaneHitNothing);

  // A press on the shared area opens the dialog for the later loop of the
  // pane's track; a press beside the brackets opens nothing.
  static std::vector<int32_t> opened;
  opened.clear();
  const auto saved = gWindows.RunLoopDialogForLoop;
  gWindows.RunLoopDialogForLoop = [](int32_t l) {
    opened.push_back(l);
    return int32_t(kItemCancel);
  };
  gCurrentTrackNumber = 1;
  EXPECT_TRUE(ClickTrackLoopBracket(0, shared));
  EXPECT_EQ(gCurrentTrackNumber, 0);
  EXPECT_FALSE(ClickTrackLoopBracket(0, Point{int16_t(LaneTop(0) + 40), int16_t(startX + 2)}));
  gWindows.RunLoopDialogForLoop = saved;
  EXPECT_EQ(opened, (std::vector<int32_t>{1}));
}

}  // namespace
