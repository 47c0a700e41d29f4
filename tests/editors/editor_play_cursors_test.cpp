// The graphic editor's play cursors while the playback song plays to the
// loopback ports on the stepped MIDI clock: every pane shows a cursor where
// its track plays (the looping track's pane where the loopback last heard
// its loop begin), the cursors move with the song, and where a cursor was
// the lane's pixels come back exactly, from the pane's backing bitmap.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/win32_helpers.h"
#include "editors/editor_follow.h"
#include "editors/editor_views.h"
#include "editors/follow_views.h"
#include "editors/graphic_editor_window.h"
#include "editors/slot_cursors.h"
#include "editors/wiring.h"
#include "midi/playback/play_views_hooks.h"
#include "model/editors_hooks.h"
#include "model/menu_switches.h"
#include "model/time_ruler.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/editors/editor_wiring_kept.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/scroll_bars.h"

namespace {

constexpr int32_t kBar = 4 * 384;
int32_t BarStart(int32_t bar) { return 1 + (bar - 1) * kBar; }  // bars 1..4 are 4/4
// The play cursor's width at zoom level 4.
constexpr int16_t kCursorWidth = 2;
// The panes, top to bottom: the notes, the looping track, the SysEx track.
constexpr int16_t kPaneTracks[EditorPanesWindow::kPaneCount] = {kNotesTrack, kLoopTrack, kSysexTrack};
constexpr int16_t kLoopPane = 1;

class EditorPlayCursors : public TransportSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    frame_ = OpenDialogFrame();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kPaneTracks));
    follow_ = gFollowPlayback;
    gFollowPlayback = 0;  // the cursors move; the view stays
  }
  void TearDown() override {
    gFollowPlayback = follow_;
    CloseEditor();
    CloseDialogFrame();
    TransportSong::TearDown();
    keptWiring_.Restore();
  }

  // Whether the pane's strip at x, from its lane's top down to one pixel
  // above the next pane, is the cursor, and the pixels around it are not.
  void ExpectCursorAt(int16_t slot, int16_t x) {
    const int16_t top = LaneTop(slot), bottom = int16_t(PaneTop(int16_t(slot + 1)) - 1);
    for (int16_t dx = 0; dx < kCursorWidth; ++dx) {
      EXPECT_EQ(PixelAt(x + dx, top), CursorPixel()) << "pane " << slot << " x " << x + dx;
      EXPECT_EQ(PixelAt(x + dx, bottom - 1), CursorPixel()) << "pane " << slot << " x " << x + dx;
    }
    EXPECT_EQ(PixelAt(x, bottom), before_[bottom * kWidth + x]) << "the line under pane " << slot;
    EXPECT_EQ(PixelAt(x, top - 1), before_[(top - 1) * kWidth + x]) << "the header row of pane " << slot;
    EXPECT_EQ(PixelAt(x + kCursorWidth, top), before_[top * kWidth + x + kCursorWidth]) << "pane " << slot;
  }

  // The pixels everywhere as they were before play, but for the cursors
  // the panes show now.
  void ExpectOnlyCursorsChanged() {
    std::vector<uint32_t> now = Pixels();
    for (int16_t slot = 0; slot < kPaneCount; ++slot) {
      const int16_t x = SlotCursorX(slot);
      if (x == 0) continue;
      for (int16_t y = LaneTop(slot); y < PaneTop(int16_t(slot + 1)) - 1; ++y)
        for (int16_t dx = 0; dx < kCursorWidth; ++dx) now[y * kWidth + x + dx] = before_[y * kWidth + x + dx];
    }
    EXPECT_EQ(now, before_) << "a cursor left a trail";
  }

  HWND frame_ = 0;
  uint8_t follow_ = 0;
  // The hook tables as the test found them (one test wires the editors).
  EditorWiringKept keptWiring_;
  std::vector<uint32_t> before_;
};

TEST_F(EditorPlayCursors, EveryPaneShowsWhereItsTrackPlaysAndTheLaneComesBackWhereTheCursorWas) {
  before_ = Pixels();
  LocateSongPosition(BarStart(1));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  std::vector<int16_t> songXs;
  for (int32_t tick : {BarStart(1) + 300, BarStart(1) + 700, BarStart(2) + 100, BarStart(3) + 200}) {
    RunClockToTick(tick);
    ServicePass();
    EXPECT_TRUE(FollowEditorPlayPosition());
    const int32_t song = gTickCount.load();
    const int16_t songX = XOf(song);
    songXs.push_back(songX);
    ExpectCursorAt(0, songX);
    ExpectCursorAt(2, songX);
    // The looping track's pane stands at the ticks since its loop last
    // began (its first note) on loopback 2.
    const int32_t loopBegan = LastNoteOnTick(Sent(1), 0x93, 72);
    ASSERT_GT(loopBegan, 0);
    EXPECT_NEAR(SlotCursorX(kLoopPane), XOf(song - loopBegan + 1), 1);
    ExpectCursorAt(kLoopPane, SlotCursorX(kLoopPane));
    ExpectOnlyCursorsChanged();
  }
  // Passes that find the song where it was move nothing.
  EXPECT_FALSE(FollowEditorPlayPosition());
  ASSERT_EQ(std::set<int16_t>(songXs.begin(), songXs.end()).size(), songXs.size()) << "the song did not move";

  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  EraseAllSlotCursors();
  EXPECT_EQ(Pixels(), before_);
}

// The same over the panes as the editor draws them: the tracks' notes,
// the beat grid and the keys; a cursor takes nothing of them away.
TEST_F(EditorPlayCursors, OverTheDrawnPanesTheCursorsLeaveNoTrail) {
  TbPortCurrentSet(editor_.port);
  DrawEditorLanes();
  before_ = Pixels();
  LocateSongPosition(BarStart(1));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  for (int32_t tick : {BarStart(1) + 500, BarStart(2) + 10, BarStart(2) + 900, BarStart(3) + 300}) {
    RunClockToTick(tick);
    ServicePass();
    EXPECT_TRUE(FollowEditorPlayPosition());
    ExpectCursorAt(0, XOf(gTickCount.load()));
    ExpectOnlyCursorsChanged();
  }
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  EraseAllSlotCursors();
  EXPECT_EQ(Pixels(), before_);
}

// A pane made taller (the window grown) gets a backing of its new height:
// its cursor, drawn and taken away again, leaves nothing behind.
TEST_F(EditorPlayCursors, ATallerPaneRemakesItsBackingAtItsNewHeight) {
  constexpr int16_t kLast = kPaneCount - 1;
  const int16_t x = XOf(BarStart(2));
  DrawSlotCursor(kLast, x);
  EraseSlotCursor(kLast, x);
  gEditorPanesEnd = int16_t(gEditorPanesEnd + 25);
  PaintLanes();
  const std::vector<uint32_t> grown = Pixels();
  DrawSlotCursor(kLast, x);
  EXPECT_EQ(PixelAt(x, gEditorPanesEnd - 3), CursorPixel());
  EraseSlotCursor(kLast, x);
  EXPECT_EQ(Pixels(), grown);
  EXPECT_EQ(SlotCursorX(kLast), 0);
}

// Left of the time origin and in a collapsed pane no cursor is drawn, yet
// the x is remembered; the union of the drawn strips covers exactly them.
TEST_F(EditorPlayCursors, NoCursorLeftOfTheOriginOrInACollapsedPaneAndTheUnionCoversTheDrawnOnes) {
  before_ = Pixels();
  DrawSlotCursor(0, kOrigin - 5);
  EXPECT_EQ(SlotCursorX(0), kOrigin - 5);
  EXPECT_EQ(Pixels(), before_);
  uint8_t state = 0;
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  slots[1].flags |= kSlotFlagCollapsed;
  RestoreEditorTrackSlots(state);
  DrawSlotCursor(1, 200);
  EXPECT_EQ(Pixels(), before_);
  ForgetAllSlotCursors();
  DrawSlotCursor(2, 300);
  DrawSlotCursor(0, 120);
  UnionSlotCursorRects();
  EXPECT_EQ(gScratchRect.left, 120);
  EXPECT_EQ(gScratchRect.right, 300 + kCursorWidth);
  EXPECT_EQ(gScratchRect.top, LaneTop(0));
  EXPECT_EQ(gScratchRect.bottom, PaneTop(3) - 1);
  EraseAllSlotCursors();
  EXPECT_EQ(Pixels(), before_);
}

// The clock plays on a thread of its own while the editor follows it on
// this one: the song tick is one atomic word and the looping track's own
// tick is read under the clock's lock, so every pass sees whole values and
// the cursors end where the song is.
TEST_F(EditorPlayCursors, CursorsFollowAClockRunningOnItsOwnThread) {
  ASSERT_NO_FATAL_FAILURE(PlayBesideAClockThread(BarStart(1), BarStart(3), [] { FollowEditorPlayPosition(); }));
  FollowEditorPlayPosition();
  EXPECT_EQ(SlotCursorX(0), XOf(gTickCount.load()));
  EXPECT_GT(SlotCursorX(kLoopPane), 0);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
}

// The idle pass moves the cursors when the editor is the followed view,
// at most every 20 ms of the platform clock; in the All mode the editor
// follows with the Tracks window.
TEST_F(EditorPlayCursors, TheIdlePassMovesTheCursorsEveryTwentyMilliseconds) {
  WireEditors();
  gFollowPlayback = kFollowAll;
  ChooseFollowView();
  ASSERT_NE(gFollowHandler, nullptr);
  EXPECT_FALSE(gFollowHandler()) << "nothing plays yet";
  LocateSongPosition(BarStart(1));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  // Play chose the handler again; the editor is now the followed view. The
  // platform clock is taken away from 0, which stands for "never followed".
  gFollowHandler = FollowEditorPlayPosition;
  TimeAdvanceVirtual(1000 * 1000);
  gLastIdleTick = 0;
  RunClockToTick(BarStart(1) + 400);
  RunIdleTasks(0);
  const int16_t first = SlotCursorX(0);
  EXPECT_EQ(first, XOf(gTickCount.load()));
  EXPECT_EQ(gLastIdleTick, TimeMilliseconds());
  // Within 20 ms nothing is followed, after them the cursor moves on.
  RunClockToTick(BarStart(1) + 800);
  TimeAdvanceVirtual(10 * 1000);
  RunIdleTasks(0);
  EXPECT_EQ(SlotCursorX(0), first);
  TimeAdvanceVirtual(15 * 1000);
  RunIdleTasks(0);
  EXPECT_EQ(SlotCursorX(0), XOf(gTickCount.load()));
  EXPECT_EQ(gLastIdleTick, TimeMilliseconds());
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  gFollowHandler = nullptr;
}

// A following view turns its page to a position it does not show, but not
// while a drag holds the mouse: the notes under the user's hand stay put
// until the button comes up, and the next pass turns the page.
TEST_F(EditorPlayCursors, ADragHoldsTheViewAndItsEndLetsThePageTurn) {
  WireEditors();
  gFollowPlayback = kFollowFront;
  // The editor's bar, whose value counts bars at this zoom.
  constexpr int32_t kMaximum = 150, kPage = 12;
  const HWND bar = CreateScrollBarControl(editor_.port, 1);
  ASSERT_NE(bar, HWND(0));
  editor_.control2 = bar;
  gEditors.SetEditorScrollRange(kMaximum, kPage);
  SetScrollBarMax(&editor_, 0, kAxisHorizontal, kMaximum);
  SetScrollBarPage(&editor_, 0, kAxisHorizontal, kPage);
  const int32_t shown = BarStart(3);
  ScrollViewToTick(shown);
  ASSERT_EQ(gViewStartTick, shown);
  LocateSongPosition(BarStart(1));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  // The user last scrolled long ago.
  gLastViewScrollTick = TbTicks() - 1000u;
  SetCapture(editor_.window);
  ASSERT_TRUE(HoldViewScrolling());
  RunClockToTick(BarStart(1) + 300);
  FollowEditorPlayPosition();
  EXPECT_EQ(gViewStartTick, shown) << "the view turned under the drag";
  ReleaseCapture();
  EXPECT_FALSE(HoldViewScrolling());
  RunClockToTick(BarStart(1) + 400);
  FollowEditorPlayPosition();
  const int32_t song = gTickCount.load();
  EXPECT_LE(gViewStartTick, song);
  EXPECT_LT(gViewStartTick, shown) << "the page did not turn to the song";
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  editor_.control2 = 0;
  DestroyWindow(bar);
  gEditors.SetEditorScrollRange(0, 0);
}

// Panes brought back from a section's stored ones carry the cursor x they
// had when stored. Play forgets it as it is prepared: the first pass draws
// the cursor even where the stale x stood. A cursor really shown when play
// is prepared is taken away first, leaving no trail.
TEST_F(EditorPlayCursors, PlayForgetsTheCursorsThePanesBroughtAlong) {
  WireEditors();
  before_ = Pixels();
  const int32_t firstStop = BarStart(1) + 300;
  const int16_t stale = XOf(firstStop);
  uint8_t state = 0;
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  slots[0].cursorX = stale;
  slots[2].cursorX = stale;
  RestoreEditorTrackSlots(state);
  // The editor followed no play before this one, so choosing the followed
  // view as play starts takes no cursor away: only preparing play can.
  gFollowViewBits &= uint8_t(~kEditorFollows);
  LocateSongPosition(BarStart(1));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  RunClockToTick(firstStop);
  ServicePass();
  ASSERT_EQ(XOf(gTickCount.load()), stale);
  FollowEditorPlayPosition();
  ExpectCursorAt(0, stale);
  ExpectCursorAt(2, stale);
  ExpectOnlyCursorsChanged();

  gPlayViews.ClearEditorTrackPlayValues();
  for (int16_t slot = 0; slot < kPaneCount; ++slot) EXPECT_EQ(SlotCursorX(slot), 0) << "pane " << slot;
  EXPECT_EQ(Pixels(), before_);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
}

}  // namespace
