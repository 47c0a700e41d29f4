// The track meters: the geometry cut from a levels cell, and a bar lit by
// level, its peak held for a second and its fall two segments per update,
// read back from the pixels of a headless window on the virtual clock.
#include "windows/track_meters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audiofiles/record_files.h"
#include "editors/track_toggles.h"
#include "core/win32_helpers.h"
#include "model/audio_records.h"
#include "model/iterators.h"
#include "model/section_flags.h"
#include "model/windows_hooks.h"
#include "editors/scheme_drawing.h"
#include "platform/draw/compose.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "platform/bytes.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/song_support.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/layout_sizes.h"
#include "ui/track_rows.h"
#include "ui/window_records.h"
#include "windows/wiring.h"

namespace {

constexpr uint8_t kFlatStyle = 0x40, kThinSegments = 0x20;

// Platform ticks on the virtual clock (1/60 s each).
uint64_t TicksToMicroseconds(uint32_t ticks) { return (uint64_t(ticks) * 1000000 + 59) / 60; }

TEST(TrackMeterGeometry, SegmentsFitTheLevelsCell) {
  struct Case {
    int16_t cellWidth;
    uint8_t drawFlags;
  };
  const uint8_t savedFlags = gDrawFlags;
  for (const Case& c : std::vector<Case>{{44, 0}, {44, kThinSegments}, {44, kFlatStyle}, {44, kFlatStyle | kThinSegments},
                                         {5, 0}, {2, 0}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(c.cellWidth) + " wide, flags " + std::to_string(c.drawFlags));
    gDrawFlags = c.drawFlags;
    gTrackMeters[5].side[1].lit = 4;
    gTrackMeters[5].side[1].peak = 6;
    gScratchRect = {10, 100, 27, int16_t(100 + c.cellWidth)};
    SetupMeterGeometry();
    const int32_t width = (c.drawFlags & kThinSegments) ? 1 : 3;
    const int32_t inset = c.cellWidth - 2;
    const int32_t count = std::max(0, ((c.drawFlags & kFlatStyle) ? inset : inset - 2) / width);
    EXPECT_EQ(gMeterGeometry.segmentWidth, width);
    EXPECT_EQ(gMeterGeometry.count, count);
    EXPECT_EQ(gMeterGeometry.yellowFrom, (2 * count + 1) / 3);
    EXPECT_EQ(gMeterGeometry.redFrom, count - 2);
    EXPECT_EQ(gTrackMeters[5].side[1].lit, 0);
    EXPECT_EQ(gTrackMeters[5].side[1].peak, 0);
  }
  gDrawFlags = savedFlags;
}

class TrackMeterBar : public WinTest {
 protected:
  static constexpr int16_t kCellWidth = 44;  // 13 segments of 3 pixels
  static constexpr Rect kBar = {4, 6, 21, 6 + kCellWidth};

  void SetUp() override {
    WinTest::SetUp();
    window_ = CreateWindowEx(0, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 80, 30, 0, 0, 0, nullptr);
    port_ = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
    Drain();
    TbPortCurrentSet(port_);
    savedFlags_ = gDrawFlags;
    savedDepth_ = gScreenDepth;
    gDrawFlags = 0;
    gScreenDepth = 32;
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    ASSERT_NE(gSchemeColorTable, 0u);
    SetEntry(kMeterGreenEntry, 0x10, 0xC0, 0x10);
    SetEntry(kMeterYellowEntry, 0xE0, 0xE0, 0x00);
    SetEntry(kMeterRedEntry, 0xF0, 0x10, 0x10);
    SetEntry(9, 0x30, 0x30, 0x40);  // the unlit segments: the list ground
    gScratchRect = kBar;
    SetupMeterGeometry();
    ASSERT_EQ(gMeterGeometry.count, 13);
    SetSchemeForeColor(9);
    TbRectPaint(&kBar);
    state_ = MeterChannelState{};
  }
  void TearDown() override {
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gDrawFlags = savedFlags_;
    gScreenDepth = savedDepth_;
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
  }

  static void SetEntry(int16_t n, uint8_t r, uint8_t g, uint8_t b) {
    auto* entry = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable)) + 2 + 4 * n;
    entry[0] = r;
    entry[1] = g;
    entry[2] = b;
  }
  static uint32_t EntryPixel(int16_t n) {
    const uint8_t* e = GetSchemeColorEntry(n);
    return RgbOf(TbRGBColor{uint16_t(e[0] * 257), uint16_t(e[1] * 257), uint16_t(e[2] * 257)}) & 0xFFFFFF;
  }

  // The segments shown lit, read in the middle row of each segment (the
  // classic style's bevel leaves it in the zone colour).
  std::set<int32_t> LitSegments() const {
    std::set<int32_t> lit;
    const int32_t y = (kBar.top + kBar.bottom) / 2;
    for (int32_t i = 1; i <= gMeterGeometry.count; ++i) {
      const int32_t x = kBar.left + (i - 1) * 3 + 2;
      const int16_t zone = i >= gMeterGeometry.redFrom      ? kMeterRedEntry
                           : i >= gMeterGeometry.yellowFrom ? kMeterYellowEntry
                                                            : kMeterGreenEntry;
      const uint32_t pixel = DrawSurfacePixel(port_->surface, x, y) & 0xFFFFFF;
      if (pixel == EntryPixel(zone)) {
        lit.insert(i);
      } else {
        EXPECT_EQ(pixel, EntryPixel(9)) << "segment " << i << " is neither lit nor erased";
      }
    }
    return lit;
  }

  void Show(int32_t level, uint32_t atTick) {
    const uint64_t target = TicksToMicroseconds(atTick);
    if (target > now_) TimeAdvanceVirtual(target - now_);
    now_ = std::max(now_, target);
    gScratchRect = kBar;
    DrawMeterLevel(&state_, level);
  }

  HWND window_ = 0;
  TbPort* port_ = nullptr;
  uint8_t savedFlags_ = 0;
  int16_t savedDepth_ = 0;
  uint64_t now_ = 0;
  MeterChannelState state_{};
};

std::set<int32_t> Range(int32_t from, int32_t to, std::set<int32_t> more = {}) {
  for (int32_t i = from; i <= to; ++i) more.insert(i);
  return more;
}

TEST_F(TrackMeterBar, LightsAtOnceHoldsThePeakAndFallsTwoSegmentsAnUpdate) {
  // 13 segments: level 127 lights all; the fall keeps the two top ones (the
  // held peak) while the bar goes down by two, until the second passes.
  struct Step {
    int32_t level;
    uint32_t tick;
    std::set<int32_t> lit;
  };
  const std::vector<Step> steps = {
      {127, 0, Range(1, 13)},       {0, 1, Range(1, 9, {12, 13})}, {0, 2, Range(1, 7, {12, 13})},
      {0, 3, Range(1, 5, {12, 13})}, {0, 4, Range(1, 3, {12, 13})}, {0, 5, Range(1, 1, {12, 13})},
      {0, 6, {12, 13}},             {0, 59, {12, 13}},             {0, 60, {}},
      // A rise lights only what it adds; a peak below the last one takes
      // over at once; a non-zero level always shows.
      {50, 61, Range(1, (50 * 13 + 63) / 127)}, {127 * 3, 62, Range(1, 13)}, {1, 63, Range(1, 9, {12, 13})},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("level " + std::to_string(s.level) + " at tick " + std::to_string(s.tick));
    Show(s.level, s.tick);
    EXPECT_EQ(LitSegments(), s.lit);
  }
  // Level 1 lights one segment of a bar of up to 127 segments.
  state_ = MeterChannelState{};
  for (int32_t count : {13, 64, 127}) {
    gMeterGeometry.count = int16_t(count);
    MeterChannelState state{};
    gScratchRect = kBar;
    DrawMeterLevel(&state, 1);
    EXPECT_EQ(state.lit, 1) << count << " segments";
  }
}

TEST_F(TrackMeterBar, AClickOnTheLevelsCellEditsTheColourOfItsZone) {
  SetDrawRectToTrackColumn(kEdgeLevels);
  const int16_t left = gScratchRect.left;
  gScratchRect = kBar;
  SetupMeterGeometry();
  const uint8_t savedOptions = gOptionBits;
  struct Case {
    bool colourDrawing;
    int32_t segmentIndex;  // (x - cell left) / segment width
    bool confirmed;
    int16_t entry;         // the entry that takes the colour, or -1
  };
  const int32_t yellow = gMeterGeometry.yellowFrom, red = gMeterGeometry.redFrom;
  for (const Case& c : std::vector<Case>{{true, 0, true, kMeterGreenEntry},
                                         {true, yellow - 1, true, kMeterGreenEntry},
                                         {true, yellow, true, kMeterYellowEntry},
                                         {true, red, true, kMeterRedEntry},
                                         {true, red, false, -1},
                                         {false, red, true, -1}}) {
    SCOPED_TRACE(std::to_string(c.segmentIndex) + (c.confirmed ? " confirmed" : " cancelled"));
    gOptionBits = c.colourDrawing ? uint8_t(savedOptions | kOptionColorDrawing) : uint8_t(savedOptions & ~kOptionColorDrawing);
    SetEntry(kMeterGreenEntry, 0x10, 0xC0, 0x10);
    SetEntry(kMeterYellowEntry, 0xE0, 0xE0, 0x00);
    SetEntry(kMeterRedEntry, 0xF0, 0x10, 0x10);
    int32_t asked = 0;
    WinSetChooserHook([&](const ChooserRequest&, ChooserAnswer* answer) {
      ++asked;
      *answer = ChooserAnswer{};
      answer->chosen = c.confirmed;
      answer->colour = RGB(1, 2, 3);
      return true;
    });
    SetMeterColor(int16_t(left + c.segmentIndex * gMeterGeometry.segmentWidth + 1));
    EXPECT_EQ(asked, c.colourDrawing ? 1 : 0);
    for (int16_t entry : {kMeterGreenEntry, kMeterYellowEntry, kMeterRedEntry}) {
      const uint8_t* rgb = GetSchemeColorEntry(entry);
      EXPECT_EQ(rgb[0] == 1 && rgb[1] == 2 && rgb[2] == 3, entry == c.entry) << entry;
    }
  }
  WinSetChooserHook(nullptr);
  gOptionBits = savedOptions;
}

TEST_F(TrackMeterBar, TheLevelsColumnsWidthCutsTheSegmentsAgainWhenARowIsDrawn) {
  WindowRecord record;
  record.window = window_;
  record.port = port_;
  WindowRecord* const savedWindow = gTrackWindow;
  const TracksLayout savedLayout = gTracksLayout;
  gTrackWindow = &record;
  gTracksLayout.edges[kEdgeLevels] = 10;
  for (int16_t width : {44, 44, 32, 2}) {
    SCOPED_TRACE(width);
    gTracksLayout.edges[kEdgeBarsArea] = int16_t(10 + width);
    gTrackMeters[0].side[0].lit = 5;
    const int16_t countBefore = gMeterGeometry.count;
    DrawTrackMeterCell(true);
    // Classic style: the inset cell less two pixels, in segments of three.
    EXPECT_EQ(gMeterGeometry.count, std::max(0, (width - 4) / 3));
    // An unchanged column keeps the meters as they were.
    if (width == 44 && countBefore == 13) EXPECT_EQ(gTrackMeters[0].side[0].lit, 5);
  }
  gTracksLayout = savedLayout;
  gTrackWindow = savedWindow;
}

// A Tracks window with rows of 14 under a header and the levels column at
// 100..144, made the program's Tracks window for the test.
class TrackMetersInTheWindow : public TrackMeterBar {
 protected:
  void SetUp() override {
    TrackMeterBar::SetUp();
    if (HasFatalFailure()) return;
    tracks_ = CreateWindowEx(0, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, 0, 0, 0, nullptr);
    record_.window = tracks_;
    record_.port = TbPortCreateForWindow(tracks_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    Drain();
    savedWindow_ = gTrackWindow;
    savedLayout_ = gTracksLayout;
    savedHeight_ = gTrackRowHeightSetting;
    savedNumber_ = gCurrentTrackNumber;
    gTrackWindow = &record_;
    gTrackRowHeightSetting = 14;
    gTracksLayout.headerBottom = 20;
    gTracksLayout.edges[kEdgeLevels] = 100;
    gTracksLayout.edges[kEdgeBarsArea] = 144;
    gTracksLayout.edges[kEdgeWindowRight] = 300;
  }
  void TearDown() override {
    gCurrentTrackNumber = savedNumber_;
    gTrackRowHeightSetting = savedHeight_;
    gTracksLayout = savedLayout_;
    gTrackWindow = savedWindow_;
    if (tracks_ != 0) DestroyWindow(tracks_);
    TrackMeterBar::TearDown();
  }

  HWND tracks_ = 0;
  WindowRecord record_;
  WindowRecord* savedWindow_ = nullptr;
  TracksLayout savedLayout_{};
  int16_t savedHeight_ = 0;
  int32_t savedNumber_ = 0;
};

TEST_F(TrackMetersInTheWindow, TheLevelPassLightsTheRowsLevelsCellInTheTracksWindow) {
  // A song whose one track is current.
  const Handle song = MakeTempoSong();
  ASSERT_NE(song, 0u);
  gCurrentTrackNumber = 0;
  gTrackMeters[0] = TrackMeter{};
  TbPortCurrentSet(record_.port);
  SetEntry(11, 0x00, 0xC8, 0xFF);  // the cell's fill, unlike the unlit segments
  DrawTrackMeterCell(false);  // as the row's drawing does: the segments are cut
  ASSERT_EQ(gMeterGeometry.count, 13);
  // The bar: the cell less its last row (a cell lower than 17 pixels);
  // segment i from cell left + (i - 1) x 3 + 2, two pixels wide.
  SetDrawRectToTrackColumn(kEdgeLevels);
  const Rect cell = gScratchRect;
  const int32_t y = (cell.top + 1 + cell.bottom - 2) / 2;
  // At rest the cell shows an empty bar: every segment and every gap
  // between them unlit, never the cell's fill.
  for (int32_t x = cell.left + 2; x < cell.left + 2 + 13 * 3 - 1; ++x)
    EXPECT_EQ(DrawSurfacePixel(record_.port->surface, x, y) & 0xFFFFFF, EntryPixel(9)) << "x " << x;
  // The desktop as it stands, and a mark beside the cell drawn into the
  // window without being sent to the desktop: the pass sends the meter's
  // cell, not the whole window.
  WinDesktopCompose();
  const Rect mark{cell.top, int16_t(cell.right + 20), int16_t(cell.top + 2), int16_t(cell.right + 22)};
  const TbRGBColor red{0xFFFF, 0, 0};
  TbColorForeSet(&red);
  TbRectPaint(&mark);
  const uint32_t markPixel = DrawSurfacePixel(record_.port->surface, mark.left, mark.top) & 0xFFFFFF;
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(tracks_, &origin));
  const auto onDesktop = [&](int32_t h, int32_t v) {
    return DrawSurfacePixel(WinDesktopCompose(), origin.x + h - record_.port->portRect.left,
                            origin.y + v - record_.port->portRect.top) & 0xFFFFFF;
  };
  TbPortCurrentSet(nullptr);
  DrawTrackMeterLevels(127, 0);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  for (int32_t i = 1; i <= 13; ++i) {
    const int16_t zone = i >= gMeterGeometry.redFrom      ? kMeterRedEntry
                         : i >= gMeterGeometry.yellowFrom ? kMeterYellowEntry
                                                          : kMeterGreenEntry;
    EXPECT_EQ(DrawSurfacePixel(record_.port->surface, cell.left + (i - 1) * 3 + 2, y) & 0xFFFFFF, EntryPixel(zone))
        << "segment " << i;
    EXPECT_EQ(onDesktop(cell.left + (i - 1) * 3 + 2, y), EntryPixel(zone)) << "segment " << i << " on the desktop";
  }
  EXPECT_NE(onDesktop(mark.left, mark.top), markPixel) << "the level pass sent the whole window";
  EXPECT_EQ(gTrackMeters[0].side[0].lit, 13);
  FreeTempoSong(song);
}

// The level pass walks the tracks by index and leaves the row the user
// chose as it was: each meter lights its own track's row, whichever row is
// chosen, and the chosen row is chosen still afterwards.
TEST_F(TrackMetersInTheWindow, TheLevelPassLightsEachTracksOwnRowWhicheverRowIsChosen) {
  constexpr int32_t kTracks = 3, kSounding = 1;
  const Handle section = TbHandleNewZeroed(kSectionHeaderSize + kTracks * kTrackRecordSize);
  ASSERT_NE(section, 0u);
  TbHandleLock(section);
  SetCurrentSection(section);
  gCurrentSection->trackCount = kTracks;
  for (int32_t i = 0; i < kTracks; ++i) {
    Track* t = reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(gCurrentSection) + kSectionHeaderSize +
                                        i * kTrackRecordSize);
    t->recordSize = kTrackRecordSize;
    t->number = uint8_t(i);
  }
  TbPortCurrentSet(record_.port);
  // The middle row of the first segment of each row's levels cell, drawn
  // empty as the rows' drawing leaves it.
  std::vector<Point> firstSegments;
  for (int32_t n = 0; n < kTracks; ++n) {
    SetCurrentTrackIndex(n);
    gCurrentTrackNumber = n;
    DrawTrackMeterCell(false);
    SetDrawRectToTrackColumn(kEdgeLevels);
    firstSegments.push_back({int16_t((gScratchRect.top + gScratchRect.bottom - 1) / 2), int16_t(gScratchRect.left + 2)});
  }
  ASSERT_EQ(gMeterGeometry.count, 13);
  TbPortCurrentSet(nullptr);
  for (int32_t chosen : {0, kSounding, kTracks - 1}) {
    SCOPED_TRACE("row " + std::to_string(chosen) + " chosen");
    for (TrackMeter& meter : gTrackMeters) meter = TrackMeter{};
    TbPortCurrentSet(record_.port);
    for (int32_t n = 0; n < kTracks; ++n) {
      SetCurrentTrackIndex(n);
      gCurrentTrackNumber = n;
      DrawTrackMeterCell(false);
    }
    TbPortCurrentSet(nullptr);
    SetCurrentTrackIndex(chosen);
    gCurrentTrackNumber = chosen;
    ForEachTrack([](void*) { ShowTrackActivityLevels(gCurrentTrack->number == kSounding ? 127 : 0, 0); }, nullptr);
    EXPECT_EQ(gCurrentTrackNumber, chosen);
    for (int32_t n = 0; n < kTracks; ++n) {
      const uint32_t pixel = DrawSurfacePixel(record_.port->surface, firstSegments[size_t(n)].h, firstSegments[size_t(n)].v);
      EXPECT_EQ(pixel & 0xFFFFFF, EntryPixel(n == kSounding ? kMeterGreenEntry : 9)) << "row " << n;
    }
  }
  SetCurrentSection(0);
  TbHandleDispose(section);
}

// A pass reads the window's rows once at its start: a track added between
// two passes of a playing song gets its meter in the next one, beside the
// tracks that were there, and the pass leaves the chosen row and the port
// as they were.
TEST_F(TrackMetersInTheWindow, ATrackAddedWhilePlayingGetsItsMeterInTheNextPass) {
  constexpr int32_t kRoom = 3;
  const Handle section = TbHandleNewZeroed(kSectionHeaderSize + kRoom * kTrackRecordSize);
  ASSERT_NE(section, 0u);
  TbHandleLock(section);
  SetCurrentSection(section);
  const auto addTrack = [](int32_t n) {
    Track* t = reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(gCurrentSection) + kSectionHeaderSize +
                                        n * kTrackRecordSize);
    t->recordSize = kTrackRecordSize;
    t->number = uint8_t(n);
    gCurrentSection->trackCount = n + 1;
    // The new row's drawing lays its empty meter.
    TbPortCurrentSet(gTrackWindow->port);
    SetCurrentTrackIndex(n);
    gCurrentTrackNumber = n;
    DrawTrackMeterCell(false);
    SetDrawRectToTrackColumn(kEdgeLevels);
    TbPortCurrentSet(nullptr);
    return Point{int16_t((gScratchRect.top + gScratchRect.bottom - 1) / 2), int16_t(gScratchRect.left + 2)};
  };
  for (TrackMeter& meter : gTrackMeters) meter = TrackMeter{};
  std::vector<Point> firstSegments{addTrack(0), addTrack(1)};
  ASSERT_EQ(gMeterGeometry.count, 13);
  const auto levelPass = [] {
    StartTrackMeterPass();
    ForEachTrack([](void*) { ShowTrackActivityLevels(127, 0); }, nullptr);
    EndTrackMeterPass();
  };
  const auto lit = [&](int32_t n) {
    const Point at = firstSegments[size_t(n)];
    return (DrawSurfacePixel(record_.port->surface, at.h, at.v) & 0xFFFFFF) == EntryPixel(kMeterGreenEntry);
  };
  SetCurrentTrackIndex(0);
  gCurrentTrackNumber = 0;
  levelPass();
  EXPECT_TRUE(lit(0));
  EXPECT_TRUE(lit(1));
  firstSegments.push_back(addTrack(2));
  EXPECT_FALSE(lit(2));
  SetCurrentTrackIndex(0);
  gCurrentTrackNumber = 0;
  levelPass();
  for (int32_t n = 0; n < kRoom; ++n) EXPECT_TRUE(lit(n)) << "row " << n;
  EXPECT_EQ(gTrackMeters[2].side[0].lit, 13);
  EXPECT_EQ(gCurrentTrackNumber, 0);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  SetCurrentSection(0);
  TbHandleDispose(section);
}

TEST_F(TrackMeterBar, AHiddenColumnDrawsNothingAndKeepsItsState) {
  gMeterGeometry.count = 0;
  state_.lit = 3;
  Show(127, 0);
  EXPECT_EQ(state_.lit, 3);
  EXPECT_EQ(state_.peak, 0);
  EXPECT_EQ(LitSegments(), std::set<int32_t>{});
}

// An audio track's meter shows the peaks its engine node reached since the
// last pass, on two bars when its audio is stereo; a MIDI track's shows the
// levels the pass measured.
class AudioTrackMeters : public TrackSong {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeSong(2));
    gScratchRect = {0, 0, 17, 44};
    SetupMeterGeometry();
    ASSERT_NO_FATAL_FAILURE(GiveAudioData(1, 44100.0f));
    TrackAt(1)->kind = kTrackKindAudio;
    node_ = std::make_unique<AudioChannelNode>();
    SetNode(node_.get());
  }
  void TearDown() override {
    SetNode(nullptr);
    TrackSong::TearDown();
  }
  void SetNode(AudioChannelNode* node) {
    StoreField<uint64_t>(TbHandleDeref(TrackAt(1)->audioData), offsetof(AudioChannelData, node), uint64_t(uintptr_t(node)));
  }
  void SetChannels(int16_t channels) {
    StoreField<int16_t>(TbHandleDeref(TrackAt(1)->audioData),
                        offsetof(AudioChannelData, format) + offsetof(SoundDescription, channels), channels);
  }
  static int32_t Segments(int32_t level) { return std::max(1, (level * gMeterGeometry.count + 63) / 127); }

  std::unique_ptr<AudioChannelNode> node_;
};

TEST_F(AudioTrackMeters, NodePeaksAreTakenOnTwoBarsForStereo) {
  struct Case {
    int16_t channels;
    int32_t peakLeft, peakRight;
    int32_t levelLeft, levelRight;  // peak x 127 / 32768, rounded
  };
  for (const Case& c : std::vector<Case>{{1, 16384, 32768, 64, 127}, {2, 16384, 32768, 64, 127}, {2, 258, 40000, 1, 127}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels");
    gScratchRect = {0, 0, 17, 44};
    SetupMeterGeometry();
    SetChannels(c.channels);
    node_->peakLeft.store(c.peakLeft);
    node_->peakRight.store(c.peakRight);
    SetCurrentTrackIndex(1);
    ShowTrackActivityLevels(0, 0);
    const TrackMeter& meter = gTrackMeters[1];
    EXPECT_EQ(meter.side[0].stereo, c.channels > 1 ? 1 : 0);
    EXPECT_EQ(meter.side[1].stereo, meter.side[0].stereo);
    EXPECT_EQ(meter.side[0].lit, Segments(c.levelLeft));
    EXPECT_EQ(meter.side[1].lit, c.channels > 1 ? Segments(c.levelRight) : 0);
    // Taken: the next pass starts from nothing.
    EXPECT_EQ(node_->peakLeft.load(), 0);
    EXPECT_EQ(node_->peakRight.load(), 0);
  }
  // A MIDI track shows what the pass measured.
  SetCurrentTrackIndex(0);
  ShowTrackActivityLevels(100, 100);
  EXPECT_EQ(gTrackMeters[0].side[0].lit, Segments(100));
  EXPECT_EQ(gTrackMeters[0].side[0].stereo, 0);
}

// Arming a track meters what it is about to record: its input's channels;
// disarmed, it meters its own audio again.
TEST_F(AudioTrackMeters, ArmingATrackMetersItsInputsChannels) {
  const WindowsHooks saved = gWindows;
  WireWindows();
  SetChannels(1);
  const AudioInputRecord savedInput = gAudioInputs;
  gAudioInputs.inUse = 1;
  gAudioInputs.trackKey = 1;
  gAudioInputs.channels = 2;
  SetCurrentTrackIndex(1);
  ToggleTrackRecordArm(false, false);
  EXPECT_NE(TrackAt(1)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(gTrackMeters[1].side[0].stereo, 1);
  EXPECT_EQ(gTrackMeters[1].side[1].stereo, 1);
  SetCurrentTrackIndex(1);
  ToggleTrackRecordArm(false, false);
  EXPECT_EQ(TrackAt(1)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(gTrackMeters[1].side[0].stereo, 0);
  gAudioInputs = savedInput;
  gWindows = saved;
}

// The meters while the playback song plays to the loopback ports: the
// engine's level pass feeds each track's level (the velocity of what it
// sounds), the bars light at once and fall back by two segments a pass,
// their peaks held for a second of the virtual clock.
class TrackMetersWhilePlaying : public TransportSong {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    WireWindows();
    savedWindows_ = gWindows;
    savedTrackWindow_ = gTrackWindow;
    gTrackWindow = nullptr;
    // The window is not open: the meters keep their state without painting.
    gWindows.TrackMetersShown = [] { return true; };
    gWindows.DrawTrackMeterLevels = [](int32_t left, int32_t right) {
      gFed[gCurrentTrack->number] = left;
      DrawTrackMeterLevels(left, right);
    };
    gScratchRect = {0, 0, 17, 44};
    SetupMeterGeometry();
    gFed.assign(kTrackMeterCount, -1);
  }
  void TearDown() override {
    gWindows = savedWindows_;
    gTrackWindow = savedTrackWindow_;
    TransportSong::TearDown();
    TimeUseVirtualClock(false);
  }

  // The lit segments of a level by the meter's rule: rounded, at least one
  // for a level that sounds.
  static int32_t SegmentsOf(int32_t level) {
    const int32_t count = gMeterGeometry.count;
    const int32_t b = std::min(level, 127);
    return b > 0 ? std::max(1, (b * count + 63) / 127) : 0;
  }

  static inline std::vector<int32_t> gFed;
  WindowsHooks savedWindows_{};
  WindowRecord* savedTrackWindow_ = nullptr;
};

TEST_F(TrackMetersWhilePlaying, BarsFollowTheVelocitiesAndFallBack) {
  ASSERT_EQ(gMeterGeometry.count, 13);
  Request(kTransportPlay);
  RunClockToTick(60);
  ServicePass();
  // Sounding at tick 60: track 0's chord of velocities 100 and 90, track
  // 1's note of velocity 20 + 50.
  for (int32_t track : {kNotesTrack, kTransposeTrack}) {
    SCOPED_TRACE(track);
    const MeterChannelState& bar = gTrackMeters[track].side[0];
    ASSERT_GT(gFed[track], 0);
    EXPECT_EQ(bar.lit, SegmentsOf(gFed[track]));
    EXPECT_EQ(bar.peak, bar.lit);
  }
  EXPECT_EQ(gFed[kTransposeTrack], 70);
  // Past every note of track 1 and a sixteenth after: level 0, the bar
  // falls two segments a pass, keeping its held peak's two segments.
  RunClockToTick(400);
  const MeterChannelState& bar = gTrackMeters[kTransposeTrack].side[0];
  const int32_t peak = bar.peak;
  int32_t lit = bar.lit;
  for (int32_t pass = 0; pass < 3; ++pass) {
    ServicePass();
    ASSERT_EQ(gFed[kTransposeTrack], 0);
    int32_t p = lit;
    if (peak == lit) p = lit - 2;
    if (p == peak - 1) --p;
    lit = lit > 0 ? std::max(0, p - 2) : 0;
    EXPECT_EQ(bar.lit, lit) << "pass " << pass;
    EXPECT_EQ(bar.peak, peak);
  }
  // A second later the peak goes.
  TimeAdvanceVirtual(1000000);
  ServicePass();
  EXPECT_EQ(bar.peak, 0);
}

}  // namespace
