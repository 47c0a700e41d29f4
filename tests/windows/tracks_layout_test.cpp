// The layout services the Tracks and Sections windows stand on, on real
// windows of the headless window layer: a resize snaps the Tracks window to
// whole rows and ranges its bars over the rows that do not fit, the bars
// and zoom buttons sit where the window's frame puts them, a sliver of
// bars area is widened, the Sections window shows whole rows of its
// sections, the zoom buttons step the row height and the time zoom, and a
// track chosen brings the editor's rows and the views to it. Geometry comes
// from the windows' formulas computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "editors/editor_rows.h"
#include "editors/wiring.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/custom_controls.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "ui/wiring.h"
#include "windows/tracks_window.h"
#include "windows/wiring.h"

namespace {

constexpr int16_t kListTop = 40, kRow = 14, kSectionsRow = 17;
constexpr int16_t kWidth = 700;

// The window's formulas: a content height snaps to whole rows (half a row
// or more goes to the next one) under the header band, over the horizontal
// bar and one pixel of frame.
int32_t Pad() { return gScrollBarWidth + 1; }
int32_t SnappedRows(int32_t height, int32_t row) { return (height + row / 2 - kListTop - Pad()) / row; }
int32_t HeightOfRows(int32_t rows, int32_t row) { return rows * row + kListTop + Pad(); }

Rect ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(0, GetParent(child), corners, 2);
  return {int16_t(corners[0].y), int16_t(corners[0].x), int16_t(corners[1].y), int16_t(corners[1].x)};
}

SCROLLINFO BarInfo(HWND bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(bar, SB_CTL, &info);
  return info;
}

class TracksLayoutTest : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    WireEditors();
    WireWindows();
  }

  void SetUp() override {
    frame_ = OpenDialogFrame();
    ASSERT_NO_FATAL_FAILURE(MakeSong(3));
    std::memcpy(savedStyle_, gStyle, sizeof gStyle);
    StoreField<int16_t>(gStyle, kStyleTrackListTop, kListTop);
    gDrawFlags = 0;
    gTrackRowHeightSetting = kRow;
    gSectionsRowHeight = kSectionsRow;
    savedWindows_ = gWindows;
    gWindows.RebuildAllTrackSummaries = [] { ++summaryRebuilds_; };
    gWindows.InvalidateTracksWindow = [] { ++tracksInvalidations_; };
    summaryRebuilds_ = 0;
    tracksInvalidations_ = 0;
    gTracksZoomShift = 6;

    tracks_.window = CreateWindowEx(0, "Static", "Tracks", WS_CHILD | WS_VISIBLE, 10, 10, kWidth,
                                    HeightOfRows(5, kRow), frame_, 0, 0, nullptr);
    tracks_.port = TbPortCreateForWindow(tracks_.window, nullptr, 0);
    tracks_.kind = kKindTracks;
    tracks_.control1 = CreateScrollBarControl(tracks_.port, 0);
    tracks_.control2 = CreateScrollBarControl(tracks_.port, 1);
    gTrackWindow = &tracks_;
    LayoutWindowControls();
  }

  void TearDown() override {
    gTrackWindow = nullptr;
    gSectionsWindow = nullptr;
    gWindows = savedWindows_;
    gEditorTrackSlotCount = 0;
    gCurrentEditorTrackSlot = 0;
    gTrackRowMask = 0;
    std::memcpy(gStyle, savedStyle_, sizeof gStyle);
    gTrackRowHeightSetting = 0;
    TbPortCurrentSet(nullptr);
    CloseDialogFrame();
    TrackSong::TearDown();
  }

  static int16_t PortHeight(const WindowRecord& record) {
    return int16_t(record.port->portRect.bottom - record.port->portRect.top);
  }
  static int16_t PortWidth(const WindowRecord& record) {
    return int16_t(record.port->portRect.right - record.port->portRect.left);
  }

  HWND frame_ = 0;
  WindowRecord tracks_;
  WindowRecord sections_;
  uint8_t savedStyle_[sizeof gStyle] = {};
  WindowsHooks savedWindows_{};
  static inline int32_t summaryRebuilds_ = 0;
  static inline int32_t tracksInvalidations_ = 0;
};

TEST_F(TracksLayoutTest, AResizeSnapsTheTracksWindowToWholeRowsAndRangesItsBarOverTheRest) {
  struct Case {
    int32_t askedHeight;
    int32_t firstRowBefore;
    bool barEnabled;
  };
  const Case cases[] = {
      {HeightOfRows(5, kRow), 0, true},
      {HeightOfRows(5, kRow) + kRow / 2 - 1, 0, true},  // under half a row: stays at 5
      {HeightOfRows(5, kRow) + kRow / 2, 0, true},      // half a row: 6
      {HeightOfRows(31, kRow), 0, true},
      {HeightOfRows(32, kRow), 0, false},               // every row in view from the first
      {HeightOfRows(32, kRow), 1, true},                // ... but scrolled down by one
      {HeightOfRows(34, kRow), 3, false},               // taller than 32 rows: back to the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.askedHeight);
    ResizeAndLayout(&tracks_, kWidth, int16_t(HeightOfRows(5, kRow)), false);
    if (c.firstRowBefore != 0) {
      SetScrollBarValue(&tracks_, 0, kAxisVertical, c.firstRowBefore);
      ASSERT_EQ(GetTracksVScrollValue(), c.firstRowBefore);
    }
    ResizeAndLayout(&tracks_, kWidth, int16_t(c.askedHeight), false);
    const int32_t rows = SnappedRows(c.askedHeight, kRow);
    EXPECT_EQ(PortHeight(tracks_), HeightOfRows(rows, kRow));
    EXPECT_EQ(CountVisibleTrackRows(), rows);
    EXPECT_EQ(GetTrackRowsEnd(), std::min<int32_t>(rows + GetTracksVScrollValue(), 32));
    if (rows > 32) EXPECT_EQ(GetTracksVScrollValue(), 0);
    EXPECT_EQ(IsWindowEnabled(tracks_.control1), c.barEnabled);
    if (c.barEnabled) {
      const SCROLLINFO info = BarInfo(tracks_.control1);
      EXPECT_EQ(int32_t(info.nPage), rows);
      EXPECT_EQ(info.nMax - int32_t(info.nPage) + 1, std::max(32 - rows, 1));
    }
  }
}

TEST_F(TracksLayoutTest, TheBarsAndZoomButtonsSitInTheFrameOfTheTracksWindow) {
  ResizeAndLayout(&tracks_, kWidth, int16_t(HeightOfRows(8, kRow)), false);
  const int16_t w = gScrollBarWidth, right = PortWidth(tracks_), bottom = PortHeight(tracks_);
  const int16_t listRight = gTracksLayout.edges[kEdgeBarsArea];
  // The vertical bar ends where the two row-height buttons start, the
  // buttons overlapping by a pixel; the horizontal bar runs from the list's
  // edge (one pixel left of it with plain controls) to the time buttons.
  const int16_t buttonsTop = int16_t(bottom - w - (2 * w - 2));
  const int16_t buttonsLeft = int16_t(right - w - (2 * w - 2));
  struct Part {
    HWND control;
    Rect where;
  };
  const Part parts[] = {
      {tracks_.control1, {0, int16_t(right - w), int16_t(buttonsTop + 1), right}},
      {GetDlgItem(tracks_.window, kFirstTracksZoomButton), {buttonsTop, int16_t(right - w), int16_t(buttonsTop + w), right}},
      {GetDlgItem(tracks_.window, kFirstTracksZoomButton + 1),
       {int16_t(buttonsTop + w - 1), int16_t(right - w), int16_t(buttonsTop + 2 * w - 1), right}},
      {tracks_.control2, {int16_t(bottom - w), int16_t(listRight - 1), bottom, buttonsLeft}},
      {GetDlgItem(tracks_.window, kFirstTracksZoomButton + 2), {int16_t(bottom - w), buttonsLeft, bottom, int16_t(buttonsLeft + w)}},
      {GetDlgItem(tracks_.window, kFirstTracksZoomButton + 3),
       {int16_t(bottom - w), int16_t(buttonsLeft + w - 1), bottom, int16_t(buttonsLeft + 2 * w - 1)}},
  };
  for (size_t i = 0; i < std::size(parts); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(parts[i].control, 0);
    const Rect r = ChildRect(parts[i].control);
    EXPECT_EQ(r.top, parts[i].where.top);
    EXPECT_EQ(r.left, parts[i].where.left);
    EXPECT_EQ(r.bottom, parts[i].where.bottom);
    EXPECT_EQ(r.right, parts[i].where.right);
  }
  // The horizontal bar's page is the bars the window shows.
  EXPECT_EQ(int32_t(BarInfo(tracks_.control2).nPage), TracksVisibleBars());
  // A hidden window shows no rows.
  ShowWindow(tracks_.window, SW_HIDE);
  EXPECT_EQ(CountVisibleTrackRows(), 0);
}

TEST_F(TracksLayoutTest, ASliverOfBarsAreaIsWidenedToShowSome) {
  const int16_t listRight = gTracksLayout.edges[kEdgeBarsArea];
  struct Case {
    int16_t beyondList, shownBeyond;
  };
  const Case cases[] = {{15, 15}, {16, 61}, {60, 61}, {61, 61}, {200, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beyondList);
    ResizeAndLayout(&tracks_, int16_t(listRight + c.beyondList), int16_t(HeightOfRows(4, kRow)), false);
    EXPECT_EQ(PortWidth(tracks_), listRight + c.shownBeyond);
  }
}

TEST_F(TracksLayoutTest, TheSectionsWindowShowsWholeRowsOfItsSectionsAndScrollsOverTheRest) {
  const uint8_t savedState = gAppStateBits;
  gAppStateBits |= kAppStateUiStarted;
  sections_.window =
      CreateWindowEx(0, "Static", "Sections", WS_CHILD | WS_VISIBLE, 20, 20, 300, 200, frame_, 0, 0, nullptr);
  sections_.port = TbPortCreateForWindow(sections_.window, nullptr, 0);
  sections_.kind = kKindSections;
  sections_.control1 = CreateScrollBarControl(sections_.port, 0);
  gSectionsWindow = &sections_;
  const int32_t fixed = SectionsListFixedHeight();
  struct Case {
    int32_t sections, askedRows, extraPixels, shownRows;
  };
  const Case cases[] = {
      {5, 3, 0, 3},
      {5, 3, kSectionsRow - 1, 3},  // part of a row is cut off
      {5, 5, 0, 5},
      {10, 9, 0, 8},                // never more than 8 rows
      {2, 4, 0, 2},                 // never more rows than sections
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections * 100 + c.askedRows);
    for (int32_t slot = 1; slot < 32; ++slot) {
      Handle& h = gSectionHandles[slot];
      if (slot < c.sections && h == 0) h = TbHandleNewZeroed(kSectionHeaderSize);
      if (slot >= c.sections && h != 0) DisposeHandleAndClear(&h);
    }
    ResizeAndLayout(&sections_, 300, int16_t(fixed + c.askedRows * kSectionsRow + c.extraPixels), false);
    EXPECT_EQ(PortHeight(sections_), fixed + c.askedRows * kSectionsRow);
    EXPECT_EQ(VisibleSectionRows(), c.shownRows);
    EXPECT_EQ(GetScrollBarMax(&sections_, 0, kAxisVertical), std::max(c.sections - c.shownRows, 0));
  }
  gAppStateBits = savedState;
}

TEST_F(TracksLayoutTest, TheZoomButtonsStepTheRowHeightAndTheTimeZoom) {
  struct Case {
    int16_t rowBefore, shiftBefore;
    int16_t button;
    uint16_t modifiers;
    int16_t rowAfter, shiftAfter;
  };
  const Case cases[] = {
      {kRow, 6, 1, 0, kRow + 8, 6},                // "+" of the rows: 8 pixels higher
      {30, 6, 0, 0, 22, 6},                        // "-": 8 lower
      {kRow, 6, 1, kModifierOption, kRow + 1, 6},  // with the option key by one
      {12, 6, 0, 0, 12, 6},                        // under 11: nothing
      {150, 6, 1, 0, 150, 6},                      // over 150: nothing
      {kRow, 6, 2, 0, kRow, 7},                    // "-" of the time: more ticks to the pixel
      {kRow, 6, 3, 0, kRow, 5},                    // "+": fewer
      {kRow, 10, 2, 0, kRow, 10},                  // at the widest
      {kRow, 1, 3, 0, kRow, 1},                    // at the closest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button * 1000 + c.rowBefore * 10 + c.shiftBefore);
    ApplyTrackRowHeight(c.rowBefore);
    ResizeAndLayout(&tracks_, kWidth, int16_t(HeightOfRows(6, c.rowBefore)), false);
    const int16_t heightBefore = PortHeight(tracks_);
    gTracksZoomShift = c.shiftBefore;
    gEventRecord.modifiers = c.modifiers;
    gDocumentDirty = 0;
    summaryRebuilds_ = 0;
    StepViewByButton(c.button, 0);
    EXPECT_EQ(gTrackRowHeightSetting, c.rowAfter);
    EXPECT_EQ(gTracksZoomShift, c.shiftAfter);
    // Every press marks the song changed; a press that changed the view
    // draws the track summaries again.
    EXPECT_EQ(gDocumentDirty, 1);
    const bool changed = c.rowAfter != c.rowBefore || c.shiftAfter != c.shiftBefore;
    EXPECT_EQ(summaryRebuilds_ > 0, changed);
    // New rows re-lay the window out to whole rows of the new height.
    const int32_t rows = SnappedRows(heightBefore, c.rowAfter);
    EXPECT_EQ(PortHeight(tracks_), c.rowAfter != c.rowBefore ? HeightOfRows(rows, c.rowAfter) : heightBefore);
  }
  gEventRecord.modifiers = 0;
}

TEST_F(TracksLayoutTest, ATrackChosenBringsTheEditorRowsAndTheViewsToIt) {
  // Three editor rows showing tracks 0, 1 and 2, the first current.
  uint8_t state = 0;
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  ASSERT_NE(slots, nullptr);
  for (uint8_t row = 0; row < 3; ++row) {
    slots[row].trackNumber = row;
    slots[row].laneType = 0;
  }
  RestoreEditorTrackSlots(state);
  gEditorTrackSlotCount = 3;
  gCurrentEditorTrackSlot = 0;
  SetTrackSelectedBit(1);
  SetTrackSelectedBit(2);
  RecomputeSelectionBounds(&gTrackSelection, false);

  int32_t row = -1;
  EXPECT_EQ(FindRowOfTrack(2, &row), 1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(FindRowOfTrack(5, &row), 0);

  SelectTrackNumberAndRefresh(2, 1);
  EXPECT_EQ(gCurrentTrackNumber, 2);
  EXPECT_EQ(gCurrentSection->lastSelectedTrack, 2);
  EXPECT_EQ(gCurrentEditorTrackSlot, 2);
  EXPECT_EQ(gTrackRowMask, 0b110u);
  EXPECT_GT(tracksInvalidations_, 0);

  // Out of the track numbers nothing changes.
  SelectTrackNumberAndRefresh(32, 1);
  EXPECT_EQ(gCurrentTrackNumber, 2);
}

TEST_F(TracksLayoutTest, ATracksStoredLaneKindChangesOnlyForATracksOwnKinds) {
  gCurrentTrack->laneKind = 3;
  gCurrentTrack->previousLaneKind = 0;
  SetTrackLaneKind(8, -1);  // the tempo's kind is never a track's
  EXPECT_EQ(gCurrentTrack->laneKind, 3);
  SetTrackLaneKind(15, -1);  // nor the master's
  EXPECT_EQ(gCurrentTrack->laneKind, 3);
  SetTrackLaneKind(2, -1);
  EXPECT_EQ(gCurrentTrack->laneKind, 2);
  EXPECT_EQ(gCurrentTrack->previousLaneKind, 3);
}

}  // namespace
