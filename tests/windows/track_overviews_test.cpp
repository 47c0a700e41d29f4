// The tracks' event summaries and the overviews drawn from them: spans in
// pixels per kind of event, merged as the events come, rebuilt at another
// zoom; none for tall rows; a track whose list is broken cut before the
// broken record (and only then), the song marked changed and the user told
// once. Then the rows as a headless window shows them: spans in the kinds'
// colours, a span from far left of the view still covering it, and the
// miniature notes of tall rows.
#include "windows/track_overviews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/standin_user_feedback.h"
#include "core/win32_helpers.h"
#include "editors/scheme_drawing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/section_flags.h"
#include "model/menu_switches.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/draw/compose.h"
#include "platform/draw/shapes.h"
#include "platform/bytes.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window_ports.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/model/section_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/layout_sizes.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/tracks_window.h"
#include "windows/wiring.h"

namespace {

struct Span {
  int32_t start, end;
  int32_t kind;
  bool operator==(const Span& o) const { return start == o.start && end == o.end && kind == o.kind; }
};
std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << "{" << s.start << ".." << s.end << " kind " << s.kind << "}";
}

// The current track's summary as stored: the used size leads, the block is
// exactly one entry longer.
std::vector<Span> StoredSummary() {
  const Handle h = gCurrentTrack->eventSummary;
  if (h == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
  int32_t used = 0;
  std::memcpy(&used, bytes, sizeof used);
  EXPECT_EQ(TbHandleSize(h), used + 10);
  std::vector<Span> spans;
  for (int32_t at = 10; at <= used; at += 10) {
    int32_t start = 0, end = 0;
    std::memcpy(&start, bytes + at, 4);
    std::memcpy(&end, bytes + at + 4, 4);
    spans.push_back({start, end, bytes[at + 8]});
  }
  return spans;
}

// A record of a long kind the summary does not show (valid in a list).
std::vector<uint8_t> LongRecord(int32_t time, uint8_t status) {
  std::vector<uint8_t> r(14, 0);
  std::memcpy(r.data(), &time, 4);
  r[5] = status;
  r[11] = kEventLongMarker;
  return r;
}

class TrackSummaries : public SectionFixture {
 protected:
  static void SetUpTestSuite() {
    WireWindows();
    OpenProgramResources(&program_, "summaries_program");
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

  void SetUp() override {
    ASSERT_NE(program_, -1);
    MakeSection(3);
    savedHeight_ = gTrackRowHeightSetting;
    savedShift_ = gTracksZoomShift;
    gTrackRowHeightSetting = 14;
    gTracksZoomShift = 3;
    gDocumentDirty = 0;
    ClearKeptFeedback();
  }
  void TearDown() override {
    TbMemorySetLimit(kNoMemoryLimit);
    gTrackRowHeightSetting = savedHeight_;
    gTracksZoomShift = savedShift_;
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      DisposeTrackSummary();
    }
    SectionFixture::TearDown();
  }

  static inline int16_t program_ = -1;
  int16_t savedHeight_ = 0;
  int16_t savedShift_ = 0;
};

// Pixels of a tick at the test's zoom.
int32_t Px(int32_t tick, int shift = 3) { return tick >> shift; }

TEST_F(TrackSummaries, SpansFollowTheEventsAndMergeByKind) {
  using Records = std::vector<std::vector<uint8_t>>;
  struct Case {
    const char* what;
    Records records;
    std::vector<Span> spans;
  };
  const std::vector<Case> cases = {
      {"a single SysEx is two pixels wide", {Sysex(800, 20)}, {{Px(800), Px(800) + 2, 2}}},
      {"a note spans its duration", {Note(385, 60, 768)}, {{Px(385), Px(385 + 768), 0}}},
      {"a dense controller stream is one span",
       {Short(100, 7), Short(104, 7), Short(110, 7), Short(118, 7)},
       {{Px(100), Px(118) + 2, 3}}},
      {"overlapping notes with a controller between them keep two spans; the second note extends the first",
       {Note(100, 60, 400), Short(200, 7), Note(210, 62, 900)},
       {{Px(100), Px(210 + 900), 0}, {Px(200), Px(200) + 2, 3}}},
      {"events apart by more than a span's end are spans of their own",
       {Short(100, 7), Short(400, 7), Sysex(900, 20)},
       {{Px(100), Px(100) + 2, 3}, {Px(400), Px(400) + 2, 3}, {Px(900), Px(900) + 2, 2}}},
      {"a note under another kind's span starts where that span ends",
       {Short(96, 7), Note(104, 60, 200)},
       {{Px(96), Px(96) + 2, 3}, {Px(96) + 2, Px(104 + 200), 0}}},
      {"records of kinds the overview does not show are passed over",
       {Note(100, 60, 50), LongRecord(300, 0x80), LongRecord(310, 0x20), Short(320, 1, 0xF0), Short(900, 7)},
       {{Px(100), Px(150), 0}, {Px(900), Px(900) + 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Handle list = AttachList(c.records);
    BuildTrackEventSummary();
    EXPECT_EQ(StoredSummary(), c.spans);
    EXPECT_EQ(gDocumentDirty, 0);
    EXPECT_EQ(LastKeptReport().count, 0u);
    DisposeTrackSummary();
    DisposeList(list);
  }
}

TEST_F(TrackSummaries, ASpanOutsideABuildIsRefused) { EXPECT_EQ(AddSummarySpan(1, 100, kSummaryKindNote), kErrParam); }

TEST_F(TrackSummaries, ALongTrackGrowsItsSummaryAndTrimsItToTheSpans) {
  // 500 SysEx events a few pixels apart: more spans than a new block holds.
  std::vector<std::vector<uint8_t>> records;
  std::vector<Span> spans;
  for (int32_t i = 0; i < 500; ++i) {
    const int32_t tick = 1 + 40 * i;
    records.push_back(Sysex(tick, 20));
    spans.push_back({Px(tick), Px(tick) + 2, 2});
  }
  const Handle list = AttachList(records);
  BuildTrackEventSummary();
  EXPECT_EQ(StoredSummary(), spans);
  DisposeList(list);
}

TEST_F(TrackSummaries, RunningOutOfMemoryLeavesNoSummaryAndStopsTheWalk) {
  std::vector<std::vector<uint8_t>> records;
  for (int32_t i = 0; i < 500; ++i) records.push_back(Sysex(1 + 40 * i, 20));
  const Handle list = AttachList(records);
  const std::vector<uint8_t> before = BlockBytes(list);
  // Room for a new summary block, none for its growth: a limit that governs
  // (below what the machine has free) tells what the blocks hold.
  TbMemorySetLimit(int64_t(256) << 20);
  const int64_t held = TbMemoryLimit() - GetFreeMemory();
  TbMemorySetLimit(held + kFreeMemoryFloor + 2020 + 200);
  ASSERT_EQ(GetFreeMemory(), kFreeMemoryFloor + 2020 + 200);
  gWalkAbort = 0;
  BuildTrackEventSummary();
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
  EXPECT_EQ(gWalkAbort, 1);
  gWalkAbort = 0;
  EXPECT_EQ(BlockBytes(list), before);
  EXPECT_EQ(gDocumentDirty, 0);
  DisposeList(list);
}

TEST_F(TrackSummaries, ZoomAndRowHeightDecideWhatIsBuilt) {
  const Handle list = AttachList({Note(1537, 60, 1536), Short(4000, 7)});
  // A list playback keeps locked stays locked.
  TbHandleLock(list);
  for (int16_t shift : {3, 5, 8}) {
    SCOPED_TRACE(shift);
    gTracksZoomShift = shift;
    // Whatever an earlier walk left in the stop flag, every track is
    // rebuilt, and the flag stays as it was.
    gWalkAbort = 1;
    SetCurrentTrackIndex(2);
    AttachList({Sysex(800, 20)});
    RebuildAllTrackSummaries();
    EXPECT_EQ(gWalkAbort, 1);
    gWalkAbort = 0;
    EXPECT_EQ(StoredSummary(), (std::vector<Span>{{Px(800, shift), Px(800, shift) + 2, 2}}));
    DisposeList(gCurrentTrack->eventList);
    SetCurrentTrackIndex(0);
    EXPECT_EQ(StoredSummary(),
              (std::vector<Span>{{Px(1537, shift), Px(1537 + 1536, shift), 0}, {Px(4000, shift), Px(4000, shift) + 2, 3}}));
    // The empty tracks keep no summary.
    SetCurrentTrackIndex(1);
    EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
    SetCurrentTrackIndex(0);
    EXPECT_NE(TbHandleStateGet(list) & kHandleLocked, 0);
  }
  TbHandleUnlock(list);
  // Tall rows draw the notes themselves: a build there leaves no summary.
  gTrackRowHeightSetting = 15;
  BuildTrackEventSummary();
  EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
  // Falling below 15 rebuilds every summary through the window's hook.
  SetTrackRowHeight(14);
  SetCurrentTrackIndex(0);
  EXPECT_EQ(StoredSummary().size(), 2u);
  DisposeList(list);
}

TEST_F(TrackSummaries, OnlyABrokenListIsCutAndTheUserIsToldOnce) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bad;
  };
  // A note whose step-back marker is gone, a record of kind 0 before the
  // end, a SysEx whose size runs past the block.
  std::vector<uint8_t> unmarked = Note(700, 64, 10);
  unmarked[11] = 0;
  std::vector<uint8_t> kindless = LongRecord(700, 0x00);
  std::vector<uint8_t> overlong = Sysex(700, 20);
  const int32_t tooLong = 5000;
  std::memcpy(overlong.data() + 6, &tooLong, 4);
  const std::vector<Case> cases = {{"unmarked note", unmarked}, {"kind 0", kindless}, {"SysEx past the block", overlong}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCurrentTrackIndex(2);
    std::memcpy(gCurrentTrack->name, "Strings", 7);
    gDocumentDirty = 0;
    ClearKeptFeedback();
    const Handle list = AttachList({Note(100, 60, 50), c.bad, Note(900, 60, 50)});
    BuildTrackEventSummary();
    // The spans before the broken record stay; the list ends there.
    EXPECT_EQ(StoredSummary(), (std::vector<Span>{{Px(100), Px(150), 0}}));
    EXPECT_EQ(ListOf(list), (std::vector<std::pair<int32_t, int32_t>>{{100, 60}}));
    EXPECT_EQ(TbHandleSize(list), 14 + 14);
    EXPECT_EQ(int32_t{gCurrentTrack->eventBytes}, 28);
    EXPECT_EQ(gDocumentDirty, 1);
    EXPECT_EQ(LastKeptReport().count, 1u);
    const std::string text(reinterpret_cast<const char*>(LastKeptReport().text + 1), LastKeptReport().text[0]);
    EXPECT_NE(text.find("3:Strings"), std::string::npos) << text;
    EXPECT_NE(text.find(" has bad track data (unknown event types) in it."), std::string::npos) << text;
    // The cut list is whole again: the next build says nothing more.
    BuildTrackEventSummary();
    EXPECT_EQ(LastKeptReport().count, 1u);
    DisposeTrackSummary();
    DisposeList(list);
  }
}

// The overviews of a three-track song drawn into a headless window: notes
// from bar 2 on track 0, a controller ramp on track 1, one SysEx on track 2.
// Rows of 14 pixels draw the summaries' spans in the kinds' colours, rows of
// 15 the notes by pitch; geometry from the window's mappings as the Tracks
// window defines them, worked out here.
class TrackOverviewsDrawn : public TrackSong {
 protected:
  static constexpr int16_t kWidth = 520, kHeight = 120;
  static constexpr int16_t kBarsLeft = 100, kHeaderBottom = 20;
  static constexpr int32_t kBar2 = 1537;  // 4/4 at 384 clocks a quarter

  static void SetUpTestSuite() { WireWindows(); }

  void SetUp() override {
    TimeUseVirtualClock(true);
    WinInputReset();
    static const bool registered = [] {
      WNDCLASS plain{0, DefWindowProc, 0, 0, 0, 0, 0, 0, nullptr, "KestelOverviewsTest"};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, "KestelOverviewsTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    DrainMessages();
    savedTrackWindow_ = gTrackWindow;
    gTrackWindow = &record_;
    TbPortCurrentSet(record_.port);
    savedDepth_ = gScreenDepth;
    gScreenDepth = 32;
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    ASSERT_NE(gSchemeColorTable, 0u);
    savedLayout_ = gTracksLayout;
    gTracksLayout = TracksLayout{};
    gTracksLayout.edges[kEdgeBarsArea] = kBarsLeft;
    gTracksLayout.edges[kEdgeWindowRight] = kWidth;
    gTracksLayout.headerBottom = kHeaderBottom;
    savedHeight_ = gTrackRowHeightSetting;
    savedShift_ = gTracksZoomShift;
    savedFirstTick_ = gTracksFirstTick;
    gTracksZoomShift = 3;
    gTracksFirstTick = 1;
    ASSERT_NO_FATAL_FAILURE(MakeSong(3));
    gCurrentSection->sectionLength = 4 * 1536 + 1;
    SetCurrentTrackIndex(0);
    AttachList({Note(kBar2, 60, 384), Note(kBar2 + 384, 64, 384), Note(kBar2 + 768, 67, 384), Note(kBar2 + 1152, 72, 384)});
    SetCurrentTrackIndex(1);
    std::vector<std::vector<uint8_t>> ramp;
    for (int32_t i = 0; i < 128; ++i) ramp.push_back(Short(1 + 12 * i, uint8_t(i)));
    AttachList(ramp);
    SetCurrentTrackIndex(2);
    AttachList({Sysex(769, 20)});
    Rect all{0, 0, kHeight, kWidth};
    TbColorForeSet(&kWhite);
    TbRectPaint(&all);
  }
  void TearDown() override {
    for (int32_t i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      DisposeTrackSummary();
    }
    TrackSong::TearDown();
    gTrackRowHeightSetting = savedHeight_;
    gTracksZoomShift = savedShift_;
    gTracksFirstTick = savedFirstTick_;
    gTracksLayout = savedLayout_;
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gScreenDepth = savedDepth_;
    gTrackWindow = savedTrackWindow_;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window_);
    DrainMessages();
    WinInputReset();
    TimeUseVirtualClock(false);
  }

  // Every row of the three tracks drawn as the window's background pass does.
  void DrawRows(int16_t rowHeight) {
    gTrackRowHeightSetting = rowHeight;
    RebuildAllTrackSummaries();
    for (int32_t i = 0; i < 3; ++i) {
      SetCurrentTrackIndex(i);
      if (rowHeight < kNoteOverviewRowHeight) {
        DrawTrackOverviewSummary();
      } else {
        DrawTrackOverviewNotes();
      }
    }
  }

  // The top of track n's row, as the Tracks window places rows.
  static int32_t RowTop(int32_t n, int32_t rowHeight) {
    return kHeaderBottom + 1 + rowHeight * (n - GetTracksVScrollValue());
  }
  // The x of a summary's pixel position.
  static int32_t SpanX(int32_t pixel) { return kBarsLeft - (gTracksFirstTick >> gTracksZoomShift) + pixel; }

  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(record_.port->surface, x, y) & 0xFFFFFF; }
  static uint32_t Colour(uint16_t r, uint16_t g, uint16_t b) { return RgbOf(TbRGBColor{r, g, b}) & 0xFFFFFF; }
  // The colour of the pixels from x0 up to x1 (exclusive) on row y, or 0 when they differ.
  uint32_t RunColour(int32_t x0, int32_t x1, int32_t y) const {
    const uint32_t first = PixelAt(x0, y);
    for (int32_t x = x0 + 1; x < x1; ++x)
      if (PixelAt(x, y) != first) return 0xFF000000u | uint32_t(x);
    return first;
  }

  static constexpr TbRGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
  HWND window_ = 0;
  WindowRecord record_{};
  WindowRecord* savedTrackWindow_ = nullptr;
  TracksLayout savedLayout_{};
  int16_t savedDepth_ = 0, savedHeight_ = 0, savedShift_ = 0;
  int32_t savedFirstTick_ = 0;
};

TEST_F(TrackOverviewsDrawn, LowRowsShowTheSummariesInTheKindsColours) {
  DrawRows(14);
  const uint32_t white = Colour(0xFFFF, 0xFFFF, 0xFFFF);
  const uint32_t notes = Colour(0xFFFF, 0x6000, 0x0000), others = Colour(0xFFFF, 0xC000, 0x0000);
  const uint32_t sysex = Colour(0xFFFF, 0x0000, 0x0000);
  struct Expected {
    int32_t track;
    int32_t startTick, endTick;  // the span, before it becomes pixels
    bool widened;                // a lone event's span is two pixels wide
    uint32_t colour;
  };
  for (const Expected& e : std::vector<Expected>{{0, kBar2, kBar2 + 1536, false, notes},
                                                {1, 1, 1 + 12 * 127, true, others},
                                                {2, 769, 769, true, sysex}}) {
    SCOPED_TRACE(e.track);
    // A row ends a pixel above the next (the line between them); rows
    // without a swatch column keep two pixels clear above and below.
    const int32_t top = RowTop(e.track, 14) + 2, bottom = RowTop(e.track, 14) + 14 - 1 - 2;
    const int32_t x0 = SpanX(e.startTick >> 3);
    const int32_t x1 = SpanX(e.widened ? (e.endTick >> 3) + 2 : e.endTick >> 3);
    for (int32_t y : {top, bottom - 1}) {
      EXPECT_EQ(RunColour(x0, x1, y), e.colour) << "y " << y;
      if (x0 > kBarsLeft) EXPECT_EQ(PixelAt(x0 - 1, y), white);
      EXPECT_EQ(PixelAt(x1, y), white);
    }
    EXPECT_EQ(PixelAt(x0, top - 1), white);
    EXPECT_EQ(PixelAt(x0, bottom), white);
  }
}

TEST_F(TrackOverviewsDrawn, ASpanStartingFarLeftOfTheViewStillCoversIt) {
  // A subsection reaching from tick 1 far past the view, seen from a first
  // tick whose pixel lies more than 32767 pixels after the span's start.
  SetCurrentTrackIndex(2);
  DisposeList(gCurrentTrack->eventList);
  std::vector<uint8_t> sub(14, 0);
  SubsectionEvent e{1, 0, kEventKindSubsection, 0, 0, 0x08, 0, kEventLongMarker, 0};  // 0x080000 ticks long
  std::memcpy(sub.data(), &e, sizeof e);
  AttachList({sub});
  gTracksFirstTick = 40000 * 8;
  DrawRows(14);
  const int32_t y = RowTop(2, 14) + 5;
  EXPECT_LT(SpanX(0), -32767);
  EXPECT_EQ(RunColour(kBarsLeft, kWidth, y), Colour(0x0200, 0xFFFF, 0x0200));
  // The list left of the bars area is not drawn over.
  EXPECT_EQ(PixelAt(kBarsLeft - 1, y), Colour(0xFFFF, 0xFFFF, 0xFFFF));
}

TEST_F(TrackOverviewsDrawn, AnAudioTrackShowsItsRegionsWaveformsAndNotItsGaps) {
  // Track 2 plays audio at 44100 Hz: a second of audio, a second of gap,
  // half a second of audio. At 120.0 BPM a second is 768 clocks. The file
  // swings between -30000 and 30000 every ten frames, so every column of
  // the regions holds a stroke across almost the whole lane.
  SetCurrentTrackIndex(2);
  DisposeList(gCurrentTrack->eventList);
  ASSERT_NO_FATAL_FAILURE(GiveAudioData(2, 44100.0f));
  gCurrentTrack->kind = kTrackKindAudio;
  std::vector<int> swing;
  for (int32_t f = 0; f < 44100; ++f) swing.push_back(f / 10 % 2 ? 30000 : -30000);
  const uint16_t file = EnterTestAudioFile("tracks_waveform", BigEndian16(swing));
  const Handle table =
      NewTestRegionTable({{file, 0, 44100, false}, {file, 0, 44100, true}, {file, 0, 22050, false}}, 1, 16, 44100.0f);
  AudioChannelData* data = AudioChannelDataOf(gCurrentTrack->audioData);
  data->regions = table;
  data->format.code = FourCC("twos");
  data->format.channels = 1;
  data->format.bits = 16;
  // Drawn from the samples each time: no overview is built in the
  // background here.
  data->overviewState = -1;
  DrawRows(14);
  // The lane lies a pixel inside the row's data area (rows 3..10 of the
  // row); the strokes reach from its row 0 to row 5, the zero line lies on
  // row 3 and runs through the gap too. Row 2 of the lane is a stroke's
  // alone.
  const int32_t y = RowTop(2, 14) + 5;
  const uint32_t audio = Colour(0x0200, 0xFFFF, 0x0200), white = Colour(0xFFFF, 0xFFFF, 0xFFFF);
  const auto x = [](int32_t tick) { return kBarsLeft + ((tick - gTracksFirstTick) >> 3); };
  EXPECT_EQ(RunColour(x(1) + 1, x(1 + 768) - 1, y), audio);
  EXPECT_EQ(RunColour(x(1 + 768) + 1, x(1 + 1536), y), white);
  EXPECT_EQ(RunColour(x(1 + 1536) + 1, x(1 + 1536 + 384) - 1, y), audio);
  EXPECT_EQ(PixelAt(x(1 + 1536 + 384) + 1, y), white);
  EXPECT_EQ(RunColour(x(1 + 768) + 1, x(1 + 1536), y + 1), audio) << "the zero line across the gap";
  ReleaseTestAudioFiles();
}

// A paint that covers only strips of the rows (as a scroll by a bar leaves:
// a strip at one side, with the bars area's first two columns when later
// bars come in) draws in them what a whole drawing draws there, the spans
// and notes that start left of a strip and reach into it included, and
// nothing outside them.
TEST_F(TrackOverviewsDrawn, APaintOfStripsDrawsThemAsTheWholeDrawingDoes) {
  // Notes of a quarter (48 pixels) from x 292, 340, 388, 436; the ramp's
  // span from x 100 to 292. The strip at 350 lies inside the second note;
  // the one at 280 cuts the ramp's end and the first note's start.
  const std::vector<std::vector<RECT>> cases = {
      {{350, 0, 360, kHeight}},
      {{280, 0, 296, kHeight}},
      {{kBarsLeft, 0, kBarsLeft + 2, kHeight}, {350, 0, 360, kHeight}, {280, 0, 296, kHeight}},
  };
  const uint32_t white = Colour(0xFFFF, 0xFFFF, 0xFFFF);
  const Rect all{0, 0, kHeight, kWidth};
  for (const std::vector<RECT>& strips : cases) {
    const auto inStrips = [&](int32_t x) {
      for (const RECT& s : strips)
        if (x >= s.left && x < s.right) return true;
      return false;
    };
    for (const int16_t rowHeight : {int16_t(14), int16_t(15)}) {
      SCOPED_TRACE(testing::Message() << "rows of " << rowHeight << ", strips from " << strips[0].left);
      TbColorForeSet(&kWhite);
      TbRectPaint(&all);
      DrawRows(rowHeight);
      std::vector<uint32_t> whole;
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) whole.push_back(PixelAt(x, y));
      TbColorForeSet(&kWhite);
      TbRectPaint(&all);
      ValidateRect(window_, nullptr);
      for (const RECT& s : strips) InvalidateRect(window_, &s, false);
      PAINTSTRUCT paint;
      BeginPaint(window_, &paint);
      DrawRows(rowHeight);
      EndPaint(window_, &paint);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
          ASSERT_EQ(PixelAt(x, y), inStrips(x) ? whole[size_t(y * kWidth + x)] : white) << x << "," << y;
      // The second note (pitch 64) crosses the strip at 350: its summary
      // span fills the row; as a note it lies round(height x 4 / 12) above
      // the lowest note's line. The ramp reaches into the strip at 280,
      // its last controller at x 286.
      const bool summaries = rowHeight < kNoteOverviewRowHeight;
      if (inStrips(355)) {
        const int32_t y = summaries ? RowTop(0, 14) + 2
                                    : RowTop(0, 15) + 15 - 1 - 2 - 1 - int32_t(std::lround((15 - 1 - 4 - 3) * 4.0 / 12));
        EXPECT_NE(PixelAt(355, y), white);
      }
      if (inStrips(286)) EXPECT_NE(PixelAt(286, summaries ? RowTop(1, 14) + 2 : RowTop(1, 15) + 15 - 1 - 2 - 1), white);
    }
  }
}

TEST_F(TrackOverviewsDrawn, TallRowsShowTheNotesByPitch) {
  // The note view's colours from the settings block: notes, then controllers.
  uint8_t kept[48];
  std::memcpy(kept, gSettingsBlock, sizeof kept);
  const TbRGBColor noteColour{0x1111, 0x2222, 0xEEEE}, controllerColour{0x9999, 0x4444, 0x1111};
  std::memcpy(gSettingsBlock, &noteColour, 6);
  std::memcpy(gSettingsBlock + 4 * 6, &controllerColour, 6);
  DrawRows(15);
  EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
  // Area: row top + 2 .. row bottom - 2 (the row ends a pixel above the
  // next); notes one pixel high (height / 16
  // is 0) at bottom - 1 - round(height x (pitch - lowest) / (highest - lowest)).
  const int32_t areaBottom = RowTop(0, 15) + 15 - 1 - 2;
  const int32_t height = 15 - 1 - 4 - 3;
  const int32_t pitches[] = {60, 64, 67, 72};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(pitches[i]);
    const int32_t y = areaBottom - 1 - int32_t(std::lround(double(height) * (pitches[i] - 60) / 12));
    const int32_t x0 = kBarsLeft + ((kBar2 + 384 * i - 1) >> 3), x1 = kBarsLeft + ((kBar2 + 384 * (i + 1) - 1) >> 3);
    EXPECT_EQ(RunColour(x0, x1, y), Colour(noteColour.red, noteColour.green, noteColour.blue));
  }
  // The ramp's controllers: a mark two pixels high at the bottom of the area.
  const int32_t rampBottom = RowTop(1, 15) + 15 - 1 - 2;
  EXPECT_EQ(PixelAt(kBarsLeft + ((1 + 12 * 8 - 1) >> 3), rampBottom - 1),
            Colour(controllerColour.red, controllerColour.green, controllerColour.blue));
  std::memcpy(gSettingsBlock, kept, sizeof kept);
}

}  // namespace
