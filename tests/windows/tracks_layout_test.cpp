// The layout services the Tracks and Sections windows stand on, on real
// windows of the headless window layer: a resize snaps the Tracks window to
// whole rows and ranges its bars over the rows that do not fit, the bars
// and zoom buttons sit where the window's frame puts them, a sliver of
// bars area is widened, the Sections window shows whole rows of its
// sections, the zoom buttons step the row height and the time zoom, a
// track chosen brings the editor's rows and the views to it, the status
// line tells the current track's subsections, the Mixer keeps its column's
// height, and a number typed in the Tracks window is taken when the window
// is left. Geometry comes from the windows' formulas computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/editor_rows.h"
#include "audio/devices/rewire_mixer.h"
#include "ui/window_size_limits.h"
#include "windows/mixer_window_layout.h"
#include "core/win32_helpers.h"
#include "editors/status_line.h"
#include "editors/wiring.h"
#include "generators/generator_block.h"
#include "generators/generator_settings.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/subsection_refs.h"
#include "model/time_ruler.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/custom_controls.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/numeric_entry.h"
#include "ui/screen_display.h"
#include "ui/scroll_bars.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "ui/window_layout_hooks.h"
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
    OpenProgramResources(&program_, "tracks_layout_program");
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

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
  static inline int16_t program_ = -1;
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
      {2, 4, 0, 2},                 // never more rows than the array's slots
  };
  const int32_t savedSlots = gDocHeader.sectionSlotCount;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections * 100 + c.askedRows);
    for (int32_t slot = 1; slot < 32; ++slot) {
      Handle& h = gSectionHandles[slot];
      if (slot < c.sections && h == 0) h = TbHandleNewZeroed(kSectionHeaderSize);
      if (slot >= c.sections && h != 0) DisposeHandleAndClear(&h);
    }
    gDocHeader.sectionSlotCount = c.sections;
    ResizeAndLayout(&sections_, 300, int16_t(fixed + c.askedRows * kSectionsRow + c.extraPixels), false);
    EXPECT_EQ(PortHeight(sections_), fixed + c.askedRows * kSectionsRow);
    EXPECT_EQ(VisibleSectionRows(), c.shownRows);
    EXPECT_EQ(GetScrollBarMax(&sections_, 0, kAxisVertical), std::max(std::min(c.sections, 8) - c.shownRows, 0));
  }
  gDocHeader.sectionSlotCount = savedSlots;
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
    // The bars area shows 1 << shift ticks to the pixel.
    constexpr int32_t kSpan = 1 << 12;
    EXPECT_EQ(TickToTracksX(gTracksFirstTick + kSpan) - TickToTracksX(gTracksFirstTick), kSpan >> c.shiftAfter);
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
    slots[row].slotKind = 0;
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

// The generator works with the chosen track's own settings: choosing a
// track with a record (as the song file carries it: its count, the record
// big-endian) makes it the working one; a track without one keeps the
// working settings but not their link.
TEST_F(TracksLayoutTest, AChosenTracksGeneratorSettingsBecomeTheWorkingOnes) {
  const GeneratorSettings saved = gGeneratorSettings;
  gGeneratorSettings = GeneratorSettings{};
  gGeneratorSettings.version = kGeneratorSettingsVersion;
  gGeneratorSettings.densityFrom = 90;
  std::vector<uint8_t> carried(4 + kGeneratorSettingsSize, 0);
  WriteBE32(carried.data(), kGeneratorSettingsSize);
  WriteBE16(carried.data() + 4, kGeneratorSettingsVersion);
  WriteBE16(carried.data() + 4 + 2, 33);
  carried[4 + 206] = 1;
  Track* own = GetTrackByNumber(1);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(TbHandleFromBytes(carried.data(), &own->generatorSettings, int32_t(carried.size())), noErr);

  SelectTrackNumberAndRefresh(1, 0);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 1);
  SelectTrackNumberAndRefresh(2, 0);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 0);
  gGeneratorSettings = saved;
}

// The ReWire panel shows the device's two settings of the chosen track's
// ReWire channel, a port past the program channels wrapping onto them; a
// track of another output leaves what it shows.
TEST_F(TracksLayoutTest, ATrackOfAReWireChannelShowsItsChannelsSettingsInTheReWirePanel) {
  const RewireChannelDisplay saved = gRewireChannelDisplay;
  gRewireChannelDisplay = {};
  gRewireChannelDisplay.settings[0][2] = 7;
  gRewireChannelDisplay.settings[1][2] = 9;
  Track* rewire = GetTrackByNumber(1);
  Track* midi = GetTrackByNumber(2);
  ASSERT_NE(rewire, nullptr);
  ASSERT_NE(midi, nullptr);
  rewire->deviceType = kDeviceTypeRewire;
  rewire->outputPort = 130;
  SelectTrackNumberAndRefresh(1, 0);
  EXPECT_EQ(gRewireChannelDisplay.shown[0], 7);
  EXPECT_EQ(gRewireChannelDisplay.shown[1], 9);
  midi->deviceType = kDeviceTypeMidiPort;
  gRewireChannelDisplay.settings[0][2] = 3;
  SelectTrackNumberAndRefresh(2, 0);
  EXPECT_EQ(gRewireChannelDisplay.shown[0], 7);
  EXPECT_EQ(gRewireChannelDisplay.shown[1], 9);
  gRewireChannelDisplay = saved;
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

TEST_F(TracksLayoutTest, TheStatusLineTellsTheSubsectionsOfTheCurrentTrackOrTheSubsectionShown) {
  ASSERT_NE(program_, -1);
  gStatusLineRect = {2, 120, 20, 400};
  auto shown = [] {
    DrawTextJournalClear();
    UpdateSectionStatusLine();
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    return drawn.empty() ? std::string("(nothing)") : drawn.back().text;
  };
  ResizeSubsectionRefs(3);
  for (int32_t i = 0; i < 3; ++i) TrackSubsectionRef(gCurrentTrack, i)->section = 0;
  struct Case {
    int32_t references;
    const char* text;
  };
  const Case cases[] = {{0, "0 SubSections"}, {1, "1 SubSection"}, {3, "3 SubSections"}};
  for (const Case& c : cases) {
    for (int32_t i = 0; i < 3; ++i) {
      SubsectionRefEntry* entry = TrackSubsectionRef(gCurrentTrack, i);
      if (i < c.references && entry->section == 0) entry->section = TbHandleNewZeroed(kSectionHeaderSize);
    }
    EXPECT_EQ(shown(), c.text);
  }
  // Inside a subsection its name shows, cut to the line.
  gStatusLineRect = {2, 120, 20, 220};
  gCurrentSubsectionRef = 0;
  const char name[] = "Verse with a name far too long for the line it is shown in";
  gCurrentSection->name[0] = uint8_t(std::strlen(name));
  std::memcpy(gCurrentSection->name + 1, name, std::strlen(name));
  const std::string cut = shown();
  EXPECT_LT(cut.size(), std::strlen(name));
  EXPECT_EQ(cut.substr(0, 5), "Verse");
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  gCurrentSubsectionRef = -1;
  for (int32_t i = 0; i < 3; ++i) DisposeHandleAndClear(&TrackSubsectionRef(gCurrentTrack, i)->section);
  ResizeSubsectionRefs(0);

  // The line stays 3 pixels inside the window and a pixel above its bottom.
  gStatusLineRect = {2, 120, 20, 400};
  ResizeAndLayout(&tracks_, 300, int16_t(HeightOfRows(4, kRow)), false);
  SetStatusRect();
  EXPECT_EQ(gScratchRect.right, 300 - 3);
  EXPECT_EQ(gScratchRect.bottom, 19);
  gStatusLineRect = {};
}

TEST_F(TracksLayoutTest, TheMixerIsFittedToItsColumnsHeightAndKeepsItsWidth) {
  // A style's head taller than the strips' top is kept.
  constexpr int16_t kHead = 40;
  StoreField<int16_t>(gStyle, kStyleMixerHead, kHead);
  // A mixer whose strips all fit in a wider window keeps its width.
  const auto savedWidest = gWindows.MixerMaxWidth;
  gWindows.MixerMaxWidth = [] { return int16_t(600); };
  WindowRecord mixer;
  mixer.window = CreateWindowEx(0, "Static", "Mixer", WS_CHILD | WS_VISIBLE, 30, 30, 420, 100, frame_, 0, 0, nullptr);
  mixer.port = TbPortCreateForWindow(mixer.window, nullptr, 0);
  mixer.kind = kKindMixer;
  mixer.control2 = CreateScrollBarControl(mixer.port, 1);
  gMixerWindow = &mixer;
  const Rect savedScreen = gScreenRect;
  for (const Rect screen : {Rect{0, 0, 800, 1280}, Rect{}}) {
    gScreenRect = screen;
    FitMixerWindowHeight();
    EXPECT_EQ(PortHeight(mixer), gColumnHeight + gScrollBarWidth + kHead - 1);
    EXPECT_EQ(PortWidth(mixer), 420);
  }
  gScreenRect = savedScreen;
  // Its horizontal bar runs along the new bottom.
  const Rect bar = ChildRect(mixer.control2);
  EXPECT_EQ(bar.bottom, PortHeight(mixer));
  EXPECT_EQ(bar.right, 420);
  // One wider than all its strips is narrowed to them.
  gWindows.MixerMaxWidth = [] { return int16_t(300); };
  FitMixerWindowHeight();
  EXPECT_EQ(PortWidth(mixer), 300);
  // A style without the field (or a shorter head) leaves the whole strip,
  // its names included, above the scroll bar.
  for (const int16_t head : {int16_t(0), int16_t(kMixerStripTop - 2)}) {
    SCOPED_TRACE(head);
    StoreField<int16_t>(gStyle, kStyleMixerHead, head);
    FitMixerWindowHeight();
    EXPECT_EQ(PortHeight(mixer), gColumnHeight + gScrollBarWidth + kMixerStripTop);
    EXPECT_GE(PortHeight(mixer) - gScrollBarWidth, MixerContentHeight());
    EXPECT_EQ(GetWindowSizeLimits(&mixer).minHeight, PortHeight(mixer));
  }
  gWindows.MixerMaxWidth = savedWidest;
  gMixerWindow = nullptr;
}

TEST_F(TracksLayoutTest, ANumberTypedInTheTracksWindowIsTakenWhenTheWindowIsLeft) {
  static int32_t taken;
  struct Case {
    const char* typed;
    int32_t value;
  };
  const Case cases[] = {
      {"42", 42},
      {"150", 99},  // past the maximum: the maximum, with a beep
      {"", 5},      // nothing typed: the value shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    taken = -1;
    gNumericEntry = NumericEntryState{};
    gNumericEntry.flags = kNumericEntryOpen;
    gNumericEntry.typingMode = kEntryTypingRight;
    gNumericEntry.port = tracks_.port;
    gNumericEntry.field = {30, 200, 44, 240};
    gNumericEntry.minimum = 0;
    gNumericEntry.maximum = 99;
    gNumericEntry.value = 5;
    gNumericEntry.maxTextLength = 3;
    gNumericEntry.commit = [] { taken = gNumericEntry.value; };
    SetNumericEntryValue(5);
    gNumericEntry.flags |= kNumericEntryReplaceText;
    for (const char* k = c.typed; *k != 0; ++k) NumericEntryKey(uint8_t(*k));
    ActivateTracksWindow(false);
    EXPECT_EQ(taken, c.value);
    EXPECT_EQ(gNumericEntry.flags & kNumericEntryOpen, 0u);
  }
  gNumericEntry = NumericEntryState{};
}

// A layout applied while a number is typed in the Tracks window takes the
// number first; an entry in another window is left to its window.
TEST_F(TracksLayoutTest, ALayoutAppliedTakesTheNumberTypedInTheTracksWindowFirst) {
  static int32_t taken;
  TbPort* const others = TbPortCreateForWindow(
      CreateWindowEx(0, "Static", "Other", WS_CHILD | WS_VISIBLE, 40, 40, 100, 100, frame_, 0, 0, nullptr), nullptr, 0);
  for (TbPort* port : {tracks_.port, others}) {
    SCOPED_TRACE(port == tracks_.port ? "tracks" : "other");
    taken = -1;
    gNumericEntry = NumericEntryState{};
    gNumericEntry.flags = kNumericEntryOpen;
    gNumericEntry.typingMode = kEntryTypingRight;
    gNumericEntry.port = port;
    gNumericEntry.field = {30, 200, 44, 240};
    gNumericEntry.maximum = 99;
    gNumericEntry.maxTextLength = 3;
    gNumericEntry.commit = [] { taken = gNumericEntry.value; };
    SetNumericEntryValue(5);
    gNumericEntry.flags |= kNumericEntryReplaceText;
    for (const char* k = "42"; *k != 0; ++k) NumericEntryKey(uint8_t(*k));
    gWindowLayoutHooks.ResetTracksControls();
    const bool tracks = port == tracks_.port;
    EXPECT_EQ(taken, tracks ? 42 : -1);
    EXPECT_EQ((gNumericEntry.flags & kNumericEntryOpen) == 0, tracks);
  }
  gNumericEntry = NumericEntryState{};
}

TEST_F(TracksLayoutTest, TheCornerUnderTheListIsFilledInTheSchemesColours) {
  // Scheme entry n gets a colour of its own.
  auto entryPixel = [](int n) { return 0xFF000000u | uint32_t(n + 10) << 16 | uint32_t(200 - n) << 8 | 77u; };
  gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
  ASSERT_NE(gSchemeColorTable, 0u);
  auto* table = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable));
  for (int n = 0; n < kSchemeColorCount; ++n) {
    const uint32_t p = entryPixel(n);
    table[2 + 4 * n] = uint8_t(p >> 16);
    table[3 + 4 * n] = uint8_t(p >> 8);
    table[4 + 4 * n] = uint8_t(p);
  }
  const uint8_t savedOptions = gOptionBits;
  const int16_t savedDepth = gScreenDepth;
  gOptionBits |= kOptionColorDrawing;
  ResizeAndLayout(&tracks_, kWidth, int16_t(HeightOfRows(6, kRow)), false);
  const int16_t listRight = gTracksLayout.edges[kEdgeBarsArea];
  ASSERT_GT(listRight, 10);
  const int16_t bottom = PortHeight(tracks_);
  // A point well inside the corner: under the list, in the bar's strip.
  const int32_t x = listRight / 2, y = bottom - gScrollBarWidth / 2;
  struct Case {
    uint8_t drawFlags;
    int16_t depth;
    int entry;  // the colour inside the corner; -1: the window's ground
  };
  const Case cases[] = {
      {kDrawFlagAltLayout, 32, 98},  // filled and framed in entry 98
      {0, 32, 20},                   // a classic cell: filled with the entry after 19
      {0, 2, -1},                    // a display of two bits: erased
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    gDrawFlags = c.drawFlags;
    gScreenDepth = c.depth;
    TbPortCurrentSet(tracks_.port);
    const TbRGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    TbColorBackSet(&white);
    Rect all = tracks_.port->portRect;
    TbRectErase(&all);
    DrawTracksScrollCorner();
    const uint32_t inside = DrawSurfacePixel(tracks_.port->surface, x, y);
    if (c.entry >= 0)
      EXPECT_EQ(inside, entryPixel(c.entry));
    else
      EXPECT_EQ(inside, 0xFFFFFFFFu);
    // Nothing right of the list.
    EXPECT_EQ(DrawSurfacePixel(tracks_.port->surface, listRight + 8, y), 0xFFFFFFFFu);
  }
  gDrawFlags = 0;
  gScreenDepth = savedDepth;
  gOptionBits = savedOptions;
  TbHandleDispose(gSchemeColorTable);
  gSchemeColorTable = 0;
}

TEST_F(TracksLayoutTest, AListShowsTheWholeRowsBelowItsHeaderDownToTheScreensBottom) {
  const Rect savedScreen = gScreenRect;
  const int16_t savedRow = gListRowHeight;
  gListRowHeight = 16;
  ResizeAndLayout(&tracks_, kWidth, int16_t(HeightOfRows(10, kRow)), false);
  const int32_t height = PortHeight(tracks_);
  POINT origin{0, 0};
  ClientToScreen(tracks_.window, &origin);
  struct Case {
    int16_t header;
    int32_t screenBottom;  // 0: not measured
    int32_t rows;
  };
  const Case cases[] = {
      {20, 0, (height - 20) / 16},
      {0, 0, height / 16},
      {20, origin.y + 100, (100 - 20) / 16},  // the window runs off the screen
      {20, origin.y + 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenBottom);
    gScreenRect = {0, 0, int16_t(c.screenBottom), int16_t(c.screenBottom != 0 ? 2000 : 0)};
    TbPortCurrentSet(tracks_.port);
    EXPECT_EQ(VisibleListRows(c.header), c.rows);
  }
  gScreenRect = savedScreen;
  gListRowHeight = savedRow;
}

TEST_F(TracksLayoutTest, TheBarsBarIsEnabledWhileTheTracksWindowIsInFrontAndTheSectionHasBars) {
  const HWND other =
      CreateWindowEx(0, "Static", "Other", WS_CHILD | WS_VISIBLE, 40, 40, 100, 100, frame_, 0, 0, nullptr);
  TbPortCreateForWindow(other, nullptr, 0);
  struct Case {
    bool tracksInFront;
    uint16_t lastBar;
    bool enabled;
  };
  const Case cases[] = {{true, 12, true}, {true, 0, false}, {false, 12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tracksInFront * 100 + c.lastBar);
    BringWindowToTop(c.tracksInFront ? tracks_.window : other);
    gCurrentSection->lastBarLow = c.lastBar;
    EnableScrollBarControl(&tracks_, 0, kAxisHorizontal, 0);
    UpdateTrackScrollRange();
    EXPECT_EQ(IsWindowEnabled(tracks_.control2), c.enabled);
  }
}

}  // namespace
