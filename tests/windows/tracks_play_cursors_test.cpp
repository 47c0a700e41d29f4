// The Tracks window's play cursors while the playback song plays to the
// loopback ports on the stepped MIDI clock: a drag from bar 2 to bar 4 with
// "1 Bar" snapping puts the song at bar 2, play starts there, and every row
// shows its cursor where the loopback says the song is; the looping track's
// row shows its own looped position, counted from the last time the
// loopback heard the loop begin. Cursors move with the song and are taken
// away to the pixel, also when the window scrolls to follow the song.
#include <gtest/gtest.h>

#include <vector>

#include "editors/track_toggles.h"
#include "model/menu_switches.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/support/song_support.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/tracks_bars_window.h"
#include "editors/wiring.h"
#include "ui/wiring.h"
#include "windows/wiring.h"

namespace {

constexpr int32_t kBar = 4 * 384;
int32_t BarStart(int32_t bar) { return 1 + (bar - 1) * kBar; }  // bars 1..4 are 4/4

class TracksPlayCursors : public TransportSong, public TracksBarsWindow {
 protected:
  void SetUp() override {
    WireUi();
    WireWindows();
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    frame_ = OpenDialogFrame();
    ASSERT_NO_FATAL_FAILURE(Open());
    PaintBarsArea();
  }
  void TearDown() override {
    Close();
    CloseDialogFrame();
    TransportSong::TearDown();
  }

  HWND frame_ = 0;
};

TEST_F(TracksPlayCursors, PlaybackDrawsEachRowsCursorWhereTheLoopbackSaysTheSongIs) {
  gTracksCursorQuantize = 4;
  Drag({XOf(BarStart(2)) + 3, RowMiddle(0)}, {{XOf(BarStart(3)) + 5, RowMiddle(1)}, {XOf(BarStart(4)) + 4, RowMiddle(2)}});
  ASSERT_EQ(gSelectionStartTick, BarStart(2));
  ASSERT_EQ(gSelectionEndTick, BarStart(4));
  ASSERT_EQ(gSongPosition.tick, BarStart(2));
  const std::vector<uint32_t> stopped = Pixels();

  ClearSent();
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  RunClockToTick(BarStart(2) + 700);
  ServicePass();
  TracksFollowPlayback();
  const int32_t song = gTickCount.load();
  const std::vector<SentMessage> port0 = Sent(0), port1 = Sent(1);
  // The song plays from bar 2: the notes track's first note there is heard
  // at its tick, and nothing before bar 2.
  ASSERT_FALSE(port0.empty());
  EXPECT_GE(port0.front().tick, BarStart(2));
  EXPECT_EQ(LastNoteOnTick(port0, 0x90, 69), 0);  // its note of bar 3 is still to come
  const int16_t songX = XOf(song);
  EXPECT_EQ(gTrackPlayTicks[kSongPlayTickEntry], song);
  for (int32_t row : {kNotesTrack, kTransposeTrack, kSysexTrack})
    EXPECT_NE(PixelAt(songX, RowMiddle(row)), stopped[RowMiddle(row) * kWidth + songX]) << "row " << row;
  EXPECT_EQ(PixelAt(songX + 3, RowMiddle(kNotesTrack)), stopped[RowMiddle(kNotesTrack) * kWidth + songX + 3]);

  // The looping track stands at its own position: the ticks since the
  // loop last began (its first note) on loopback 2.
  const int32_t loopBegan = LastNoteOnTick(port1, 0x93, 72);
  ASSERT_GT(loopBegan, 0);
  const int32_t loopTick = song - loopBegan + 1;
  const int16_t loopX = XOf(loopTick);
  EXPECT_NEAR(XOf(gTrackPlayTicks[kLoopTrack]), loopX, 1);
  EXPECT_NE(PixelAt(XOf(gTrackPlayTicks[kLoopTrack]), RowMiddle(kLoopTrack)),
            stopped[RowMiddle(kLoopTrack) * kWidth + XOf(gTrackPlayTicks[kLoopTrack])]);
  EXPECT_EQ(PixelAt(songX, RowMiddle(kLoopTrack)), stopped[RowMiddle(kLoopTrack) * kWidth + songX]);

  // The song moves on: the old cursors are gone, the new ones drawn.
  RunClockToTick(BarStart(3) + 200);
  ServicePass();
  TracksFollowPlayback();
  const int16_t laterX = XOf(gTickCount.load());
  ASSERT_NE(laterX, songX);
  EXPECT_EQ(PixelAt(songX, RowMiddle(kNotesTrack)), stopped[RowMiddle(kNotesTrack) * kWidth + songX]);
  EXPECT_NE(PixelAt(laterX, RowMiddle(kNotesTrack)), stopped[RowMiddle(kNotesTrack) * kWidth + laterX]);

  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  EraseTrackPlayCursors();
  // Only the meters, which fall back in their own time, may still differ.
  std::vector<uint32_t> after = Pixels();
  for (size_t i = 0; i < after.size(); ++i) {
    const int32_t x = int32_t(i % kWidth);
    if (x >= gTracksLayout.edges[kEdgeLevels] && x < gTracksLayout.edges[kEdgeBarsArea]) after[i] = stopped[i];
  }
  EXPECT_EQ(after, stopped);
}

// The clock moves the tracks' play ticks on its own thread while the
// window follows them on this one: the reads take the clock's lock, so the
// cursors end where the song is and no pass reads a tick mid-write.
TEST_F(TracksPlayCursors, CursorsFollowAClockRunningOnItsOwnThread) {
  ASSERT_NO_FATAL_FAILURE(PlayBesideAClockThread(BarStart(1), BarStart(3), [] { TracksFollowPlayback(); }));
  TracksFollowPlayback();
  EXPECT_EQ(gTrackPlayTicks[kSongPlayTickEntry], gTickCount.load());
  EXPECT_GT(gTrackPlayTicks[kLoopTrack], 0);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
}

// The clock wraps the looping track every 96 ticks and keeps its own bits
// of the tracks' flag bytes on its own thread, while this one draws every
// row (lamps, loop cells, ends) and mutes and unmutes a track: the window
// reads those fields, and changes them, only under the clock's lock, so no
// row is drawn from a byte mid-write and neither side's bits are lost.
TEST_F(TracksPlayCursors, RowsAreDrawnAndToggledBesideAClockRunningOnItsOwnThread) {
  WireEditors();
  SetCurrentTrackIndex(kNotesTrack);
  int32_t mutes = 0;
  ASSERT_NO_FATAL_FAILURE(PlayBesideAClockThread(BarStart(1), BarStart(3), [&] {
    TbPortCurrentSet(record_.port);
    DrawTracksContent();
    ToggleTrackMute();
    ++mutes;
    TracksFollowPlayback();
  }));
  if (mutes % 2 != 0) ToggleTrackMute();
  EXPECT_NE(GetTrackByIndex(kNotesTrack)->playFlags & kTrackAudible, 0) << "after " << mutes << " mutes";
  EXPECT_NE(GetTrackByIndex(kLoopTrack)->stateFlags & kTrackStateRepeatPass, 0) << "the loop's repeat went";
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
}

// The running program's play procedure alone moves the cursors: its idle
// pass runs the view chosen to follow when play started.
TEST_F(TracksPlayCursors, ThePlayProceduresIdlePassMovesTheCursorsAndScrollsTheWindow) {
  WireEditors();
  const uint8_t follow = gFollowPlayback;
  gFollowPlayback = 1;
  gTracksZoomShift = 3;  // 8 ticks a pixel: about two bars show
  const std::vector<uint32_t> stopped = Pixels();
  LocateSongPosition(BarStart(1));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  RunClockToTick(BarStart(1) + 300);
  ServicePass();
  int32_t song = gTickCount.load();
  EXPECT_EQ(gTrackPlayTicks[kSongPlayTickEntry], song);
  EXPECT_NE(PixelAt(XOf(song), RowMiddle(kNotesTrack)), stopped[RowMiddle(kNotesTrack) * kWidth + XOf(song)]);
  RunClockToTick(BarStart(4) + 100);
  ServicePass();
  song = gTickCount.load();
  EXPECT_EQ(gTrackPlayTicks[kSongPlayTickEntry], song);
  EXPECT_GT(gTracksFirstTick, BarStart(1)) << "the song left the view";
  EXPECT_GE(song, gTracksFirstTick);
  EXPECT_LE(song, TracksLastVisibleTick());
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  gFollowPlayback = follow;
}

// A section chosen in the Sections window while the song plays another
// shows no cursor of the song, whose position may lie past its end; the
// playing section chosen again shows it where the song is.
TEST_F(TracksPlayCursors, AnotherSectionShownWhileTheSongPlaysShowsNoSongCursor) {
  const Handle playing = gCurrentSectionHandle;
  const Handle other = NewOneTrackSection();
  ASSERT_NE(other, 0u);
  auto show = [&](Handle section) {
    SetCurrentSection(section);
    RefreshCurrentTrack();
    TbPortCurrentSet(record_.port);
    DrawTracksContent();
  };
  show(other);
  const std::vector<uint32_t> otherStopped = Pixels();
  show(playing);
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  RunClockToTick(BarStart(2) + 700);
  TracksFollowPlayback();
  const int16_t songX = XOf(gTickCount.load());
  const uint32_t cursorPixel = PixelAt(songX, RowMiddle(0));

  show(other);
  TracksFollowPlayback();
  EXPECT_EQ(gTrackPlayTicks[kSongPlayTickEntry], 0);
  EXPECT_EQ(Pixels(), otherStopped);

  show(playing);
  TracksFollowPlayback();
  EXPECT_EQ(gTrackPlayTicks[kSongPlayTickEntry], gTickCount.load());
  EXPECT_EQ(PixelAt(songX, RowMiddle(0)), cursorPixel);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  TbHandleDispose(other);
}

TEST_F(TracksPlayCursors, AFollowingWindowScrollsToTheSongAndLeavesNoCursorBehind) {
  const uint8_t follow = gFollowPlayback;
  gFollowPlayback = 1;
  gTracksZoomShift = 3;  // 8 ticks a pixel: about two bars show
  LocateSongPosition(BarStart(2));
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  RunClockToTick(BarStart(2) + 100);
  TracksFollowPlayback();
  RunClockToTick(BarStart(4) + 100);
  const int32_t firstBefore = gTracksFirstTick;
  TracksFollowPlayback();
  EXPECT_GT(gTracksFirstTick, firstBefore) << "the song left the view";
  const int32_t song = gTickCount.load();
  EXPECT_GE(song, gTracksFirstTick);
  EXPECT_LE(song, TracksLastVisibleTick());
  const int16_t x = XOf(song);
  const std::vector<uint32_t> playing = Pixels();
  EraseTrackPlayCursors();
  const std::vector<uint32_t> erased = Pixels();
  EXPECT_NE(erased[RowMiddle(kNotesTrack) * kWidth + x], playing[RowMiddle(kNotesTrack) * kWidth + x]);
  // What is left is what a fresh drawing of the window shows: no cursor
  // from before the scroll stayed inverted.
  TbPortCurrentSet(record_.port);
  DrawTracksContent();
  EXPECT_EQ(Pixels(), erased);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  gFollowPlayback = follow;
}

// Play shows where it starts: a start out of view brings its bar to the
// middle of the bars shown, a start in view scrolls nothing, whether or not
// the window follows the song.
TEST_F(TracksPlayCursors, PlayStartingOutOfViewBringsItsBarToTheMiddle) {
  gTracksZoomShift = 3;  // 8 ticks a pixel: about two bars show
  const int32_t shown = ((kWidth - kBarsLeft) << 3) / kBar;
  ASSERT_GE(shown, 1);
  ASSERT_LT(shown, 3) << "bar 4 starts out of view";
  struct Case {
    int32_t bar;       // the play start's bar, from 1
    int32_t firstBar;  // the first bar shown after play starts, from 0
  };
  const Case cases[] = {{4, std::max(3 - TracksVisibleBars() / 2, 0)}, {1, 0}};
  for (const Case& c : cases) {
    ScrollTracksBars(kTracksScrollThumb, 0);
    ASSERT_EQ(gTracksFirstTick, 1);
    LocateSongPosition(BarStart(c.bar));
    Request(kTransportPlay);
    ASSERT_NE(gPlaying, 0);
    EXPECT_EQ(gWindows.GetTracksScrollValue(), c.firstBar) << "bar " << c.bar;
    EXPECT_GE(BarStart(c.bar), gTracksFirstTick);
    EXPECT_LE(BarStart(c.bar), TracksLastVisibleTick());
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
  }
}

}  // namespace
