// The Tracks window's bars area on a real window of the headless window
// layer, pressed and dragged by scripted mouse input on the virtual clock:
// snapping, a drag that selects a range on rows and locates the song to
// it, a name click, the band and the outline that are drawn and taken away
// again to the pixel, the auto-scroll of a drag held past the right edge,
// the marker strip, the header buttons and the event a double click opens.
#include "windows/tracks_bars_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_bars.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/markers.h"
#include "platform/win/manager/menu.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/test_env.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/tracks_bars_window.h"
#include "ui/wiring.h"
#include "windows/main_windows.h"
#include "windows/marker_dialogs.h"
#include "windows/wiring.h"

namespace {

constexpr int32_t kBar = 4 * 384;  // 4/4 at 384 clocks per quarter
constexpr int32_t kSectionBars = 40;

int32_t BarStart(int32_t bar) { return 1 + (bar - 1) * kBar; }  // bars counted from 1

class TracksBarsAreaTest : public TrackSong, public TracksBarsWindow {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    WireWindows();
    OpenProgramResources(&program_, "tracks_bars_program");
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  static inline ResFileRef program_ = -1;

  void SetUp() override {
    frame_ = OpenDialogFrame();
    ASSERT_NO_FATAL_FAILURE(MakeSong(3));
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = 384;
    gCurrentSection->sectionLength = BarStart(kSectionBars + 1);
    gCurrentSection->lastBarLow = kSectionBars;
    gPlaying = 0;
    gTickCount.store(0);
    ASSERT_NO_FATAL_FAILURE(Open());
  }
  void TearDown() override {
    StopAnsweringDialogs();
    Close();
    CloseDialogFrame();
    TrackSong::TearDown();
  }

  HWND frame_ = 0;
};

TEST_F(TracksBarsAreaTest, SnappingFloorsWithinTheBarOrTakesTheNearestBar) {
  struct Case {
    int16_t quantize;
    int32_t tick;
    int32_t snapped;
  };
  const int32_t bar3 = BarStart(3);
  const Case cases[] = {
      {0, bar3 + 1000, bar3 + 1000},            // "1 Pixel" leaves it
      {1, bar3 + 95, bar3},                     // sixteenths of 96
      {1, bar3 + 96 + 95, bar3 + 96},
      {2, bar3 + 191, bar3},                    // eighths of 192
      {2, bar3 + 192 * 5 + 1, bar3 + 192 * 5},
      {3, bar3 + 383, bar3},                    // quarters of 384
      {3, bar3 + 384 * 3 + 383, bar3 + 384 * 3},
      {4, bar3 + kBar / 2, bar3},               // half a bar stays in the bar
      {4, bar3 + kBar / 2 + 1, BarStart(4)},    // one tick more takes the next
      {4, bar3, bar3},
      {4, 1, 1},
  };
  for (const Case& c : cases) {
    gTracksCursorQuantize = c.quantize;
    EXPECT_EQ(SnapTracksTick(c.tick), c.snapped) << "quantize " << c.quantize << " tick " << c.tick;
  }
}

TEST_F(TracksBarsAreaTest, ThreeQuarterBarsSnapToTheirOwnLength) {
  // Bars of 3/4 from bar 3 on: a bar is 1152 ticks there.
  ConductorEvent meter{kConductorTimeSignature, 3, BarStart(3), 384, 1152};
  ASSERT_EQ(PutConductorEvent(BarStart(3), &meter), noErr);
  NoteConductorListChanged();
  gTracksCursorQuantize = 4;
  const int32_t bar4 = BarStart(3) + 1152;
  EXPECT_EQ(SnapTracksTick(bar4 + 576), bar4);
  EXPECT_EQ(SnapTracksTick(bar4 + 577), bar4 + 1152);
}

TEST_F(TracksBarsAreaTest, ABandDrawnTwiceRestoresThePixels) {
  PaintBarsArea();
  SelectTrackRange(0, 2);
  SetRangeTicks(BarStart(2), BarStart(5));
  const std::vector<uint32_t> before = Pixels();
  ToggleTracksSelectionBand();
  const std::vector<uint32_t> shown = Pixels();
  EXPECT_NE(shown, before);
  // Inside the band the bars' colour became the highlight; the overview
  // strip of another colour is left alone.
  const int16_t inside = int16_t(XOf(BarStart(3)));
  EXPECT_NE(PixelAt(inside, RowMiddle(0)), before[RowMiddle(0) * kWidth + inside]);
  EXPECT_EQ(PixelAt(inside, RowTopOf(1) + 3), before[(RowTopOf(1) + 3) * kWidth + inside]);
  // Outside the range and below the selected rows nothing changed.
  EXPECT_EQ(PixelAt(XOf(BarStart(5)) + 2, RowMiddle(0)), before[RowMiddle(0) * kWidth + XOf(BarStart(5)) + 2]);
  EXPECT_EQ(PixelAt(inside, RowMiddle(3)), before[RowMiddle(3) * kWidth + inside]);
  ToggleTracksSelectionBand();
  EXPECT_EQ(Pixels(), before);
}

TEST_F(TracksBarsAreaTest, TheOutlineMovesEverySixTicksAndLeavesNoTrail) {
  PaintBarsArea();
  SelectTrackRange(0, 1);
  SetRangeTicks(BarStart(2), BarStart(3));
  const std::vector<uint32_t> bare = Pixels();
  DrawTracksSelectionAndCursors();
  const std::vector<uint32_t> first = Pixels();
  // The outline runs along the band's edge: its top row differs from the
  // band inside it somewhere.
  EXPECT_NE(first, bare);
  AnimateSelectionOutline();
  const std::vector<uint32_t> turned = Pixels();
  TimeAdvanceVirtual(3 * 1000000 / 60);
  AnimateSelectionOutline();
  EXPECT_EQ(Pixels(), turned) << "less than 6 ticks later nothing moves";
  TimeAdvanceVirtual(6 * 1000000 / 60);
  AnimateSelectionOutline();
  EXPECT_NE(Pixels(), turned);
  HideTracksSelectionOutline();
  ToggleTracksSelectionBand();
  EXPECT_EQ(Pixels(), bare);
}

TEST_F(TracksBarsAreaTest, ADragFromBar2ToBar4OverThreeRowsSelectsThemAndLocatesTheSong) {
  PaintBarsArea();
  gTracksCursorQuantize = 4;  // "1 Bar"
  const POINT from{XOf(BarStart(2)) + 3, RowMiddle(0)};
  const POINT mid{XOf(BarStart(3)) + 5, RowMiddle(1)};
  const POINT to{XOf(BarStart(4)) + 4, RowMiddle(2)};
  Drag(from, {mid, to});
  EXPECT_EQ(gSelectionStartTick, BarStart(2));
  EXPECT_EQ(gSelectionEndTick, BarStart(4));
  for (int32_t n = 0; n < 3; ++n) EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, n)) << n;
  EXPECT_FALSE(IsSelectionBitSet(&gTrackSelection, 3));
  EXPECT_EQ(gSongPosition.tick, BarStart(2));
  EXPECT_EQ(gCurrentTrackNumber, 0);
  EXPECT_EQ(gTracksDragEnd, TracksXToTick(int16_t(to.x)));

  // The band shows on the three rows and the outline around them.
  EXPECT_NE(PixelAt(XOf(BarStart(3)), RowMiddle(2)), PixelAt(XOf(BarStart(5)) + 5, RowMiddle(2)));
  EXPECT_EQ(PixelAt(XOf(BarStart(3)), RowMiddle(3)), PixelAt(XOf(BarStart(5)) + 5, RowMiddle(3)));
}

TEST_F(TracksBarsAreaTest, ANameClickSelectsTheWholeTrackWhateverTheZoom) {
  for (int16_t shift : {3, 8}) {
    gTracksZoomShift = shift;
    Drag({kBarsLeft - 30, RowMiddle(1)}, {});
    EXPECT_EQ(gSelectionStartTick, 1) << shift;
    EXPECT_EQ(gSelectionEndTick, gCurrentSection->sectionLength) << shift;
    EXPECT_EQ(gCurrentTrackNumber, 1) << shift;
    EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, 1));
    EXPECT_FALSE(IsSelectionBitSet(&gTrackSelection, 0));
  }
}

TEST_F(TracksBarsAreaTest, AnAltDragSelectsTracksAndKeepsTheRange) {
  SetRangeTicks(BarStart(5), BarStart(6));
  Drag({XOf(BarStart(2)) + 3, RowMiddle(0)}, {{XOf(BarStart(3)) + 3, RowMiddle(1)}}, kModifierOption);
  EXPECT_EQ(gSelectionStartTick, BarStart(5));
  EXPECT_EQ(gSelectionEndTick, BarStart(6));
  EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, 0));
  EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, 1));
  EXPECT_FALSE(IsSelectionBitSet(&gTrackSelection, 2));
}

TEST_F(TracksBarsAreaTest, ADragHeldPastTheRightEdgeScrollsBarByBarFasterAndStopsAtTheEnd) {
  gTracksCursorQuantize = 4;
  const POINT from{XOf(BarStart(2)) + 3, RowMiddle(0)};
  // Past the right edge for half a second (the mouse reported every 20
  // ms): one bar at once, the next only 40 platform ticks later.
  Drag(from, std::vector<POINT>(25, POINT{kWidth - 4, RowMiddle(0)}));
  EXPECT_EQ(gTracksFirstTick, BarStart(2));
  EXPECT_EQ(gSelectionStartTick, BarStart(2));
  // Held for 6 seconds the waits shrink to nothing and the window runs to
  // the section's end, where it stops.
  Drag({XOf(BarStart(3)) + 3, RowMiddle(1)}, std::vector<POINT>(300, POINT{kWidth - 4, RowMiddle(1)}));
  const int32_t end = gCurrentSection->sectionLength;
  EXPECT_LE(gTracksFirstTick, end);
  EXPECT_GE(TracksLastVisibleTick(), end);
  EXPECT_GT(gTracksFirstTick, BarStart(kSectionBars - 12));
  EXPECT_EQ(gSelectionStartTick, BarStart(3));
}

TEST_F(TracksBarsAreaTest, APressInTheMarkerStripEditsTheMarkerUnderItOrANewOneAtTheSnappedTick) {
  Marker verse{};
  verse.time = BarStart(3);
  verse.kind = kMarkerKindMarker;
  verse.name[0] = 5;
  std::memcpy(verse.name + 1, "Verse", 5);
  ASSERT_EQ(InsertMarker(&verse, nullptr, -1), noErr);
  gTracksCursorQuantize = 4;
  std::vector<std::string> names;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kMarkerDialog) return int32_t(kItemCancel);
    char text[64] = {};
    GetDlgItemText(dialog, kMarkerNameItem, text, int32_t(sizeof text));
    names.push_back(text);
    SetDlgItemText(dialog, kMarkerNameItem, "Bridge");
    return int32_t(kItemOk);
  });
  const int16_t strip = (kHeaderTop + kStripBottom) / 2;
  // On the label (8 pixels right of the marker's line): that marker.
  Drag({XOf(BarStart(3)) + 10, strip}, {});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "Verse");
  ASSERT_EQ(GetMarkerCount(), 1);
  // Left of the label: a new marker at the nearest bar.
  Drag({XOf(BarStart(6)) - 4, strip}, {});
  ASSERT_EQ(names.size(), 2u);
  ASSERT_EQ(GetMarkerCount(), 2);
  EXPECT_EQ(GetMarker(1)->time, BarStart(6));
}

TEST_F(TracksBarsAreaTest, ADoubleClickFindsTheNoteAtOrAfterTheTickOrOneStillSounding) {
  SetCurrentTrackIndex(0);
  std::vector<uint8_t> hidden = Note(1800, 61, 50);
  hidden[4] = kEventWorkMarks;  // flags: hidden from the views
  const Handle list = AttachList({Note(1537, 60, 400), Short(1700, 7), hidden, Short(1945, 10), Note(2000, 62, 10)});
  struct Case {
    int32_t tick;
    int32_t foundTime;  // 0: none
  };
  const Case cases[] = {
      {1500, 1537},  // the note itself
      {1600, 1537},  // a controller follows, the note still sounds
      {1750, 1537},  // the hidden note at 1800 is passed over
      {1940, 1945},  // the note ended at 1937: the controller stays
      {1990, 2000},
      {3000, 0},     // nothing after, nothing sounding
  };
  for (const Case& c : cases) {
    const TrackEvent* e = FindOverviewEvent(c.tick);
    EXPECT_EQ(e != nullptr ? e->time : 0, c.foundTime) << "tick " << c.tick;
  }
  DisposeList(list);
}

TEST_F(TracksBarsAreaTest, TheHeaderButtonsSetTheSnappingTheZoomAndSelectEveryTrack) {
  // The buttons lie side by side from the header's left, a list row and 2
  // pixels square.
  const int16_t size = kListRow + 2;
  auto press = [&](int button, int16_t answer) {
    WinMenuAnswerNextPopup(answer);
    Drag({1 + button * size + size / 2, (kHeaderTop + kStripBottom) / 2}, {});
  };
  press(1, 3);  // "1/8 Note"
  EXPECT_EQ(gTracksCursorQuantize, 2);
  press(1, 0);  // dismissed
  EXPECT_EQ(gTracksCursorQuantize, 2);
  press(0, 6);  // "Zoom In": 8 ticks a pixel
  EXPECT_EQ(gTracksZoomShift, 3);
  press(0, 1);  // "Zoom Out": 256
  EXPECT_EQ(gTracksZoomShift, 8);
  gTrackSelection = TrackSelection{};
  press(2, 0);
  for (int32_t n = 0; n < 32; ++n) EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, n)) << n;
}

}  // namespace
