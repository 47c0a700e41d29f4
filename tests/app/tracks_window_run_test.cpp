// The program, run headless under a script, opens a MIDI file of three
// tracks (notes from bar 2, a controller ramp, one SysEx message) and shows
// them in the Tracks window: with rows 14 pixels high each row is a span per
// event in its kind's colour, from 15 pixels on the notes in miniature at
// their pitch; the bar ruler labels bars and leaves out the labels that
// would crowd. The pictures are read back pixel by pixel; where things lie
// is worked out here from the window's column edges and row height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/list_columns.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"
#include "platform/win/manager/window.h"
#include "tests/app/scheme_fixture.h"
#include "tests/app/window_picture.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "ui/colour_tables.h"
#include "ui/track_rows.h"

namespace {

// The file: 384 ticks a quarter, 2/4 (a bar of 768 ticks, so that the bar
// ruler's cells are narrow enough to crowd their labels).
constexpr int32_t kQuarter = 384, kBar = 2 * kQuarter;
// The window's first zoom: 64 ticks a pixel.
constexpr int kZoomShift = 6;
struct Note {
  int32_t tick, length;
  uint8_t pitch;
};
const Note kNotes[] = {{kBar, 360, 60}, {kBar + kQuarter, 360, 72}, {kBar + 2 * kQuarter, 360, 64},
                       {kBar + 3 * kQuarter, 360, 67}};
constexpr int32_t kRampStep = 24, kRampCount = 64;
constexpr int32_t kSysExTick = 3 * kBar + kQuarter;
constexpr int32_t kLastBar = 8;

SmfBytes ThreeTrackFile() {
  const SmfBytes conductor =
      SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Meta(0, 0x58, {0x02, 0x02, 0x18, 0x08}).Chunk();
  SmfTrack notes;
  notes.Text(0, 0x03, "Notes");
  int32_t at = 0;
  for (const Note& n : kNotes) {
    notes.Event(uint32_t(n.tick - at), {0x90, n.pitch, 100}).Event(uint32_t(n.length), {0x80, n.pitch, 0});
    at = n.tick + n.length;
  }
  SmfTrack ramp;
  ramp.Text(0, 0x03, "Ramp");
  for (int32_t i = 0; i < kRampCount; ++i) ramp.Event(i == 0 ? 0 : kRampStep, {0xB0, 7, uint8_t(std::min(127, 2 * i))});
  SmfTrack sysex;
  sysex.Text(0, 0x03, "SysEx").Sysex(kSysExTick, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
  return SmfFileOf(1, kQuarter, {conductor, notes.Chunk(), ramp.Chunk(),
                                 sysex.Chunk(uint32_t(kLastBar * kBar - kSysExTick))});
}

// A file tick as the song counts it (songs count from tick 1), and as a
// pixel of the summaries, which count from tick 0.
int32_t SongTick(int32_t fileTick) { return fileTick + 1; }

uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// The kinds' colours of the summary view (16-bit components, shown by
// their high bytes).
constexpr uint32_t kNoteColour = 0xFF6000, kSysExColour = 0xFF0000, kChannelColour = 0xFFC000;

struct Span {
  int32_t start, end;  // pixels, end excluded
};

// Spans of one kind as the summary keeps them: a tick range in pixels of
// at least 2, and a span that starts within the one before it widening it.
std::vector<Span> SummarySpans(const std::vector<std::pair<int32_t, int32_t>>& ticks) {
  std::vector<Span> spans;
  for (const auto& [a, b] : ticks) {
    int32_t s = a >> kZoomShift, e = b >> kZoomShift;
    if (s == e) e = s + 2;
    if (!spans.empty() && s <= spans.back().end) spans.back().end = std::max(spans.back().end, e);
    else spans.push_back({s, e});
  }
  return spans;
}

struct Label {
  int left, right;
  int bar;
};

class TracksWindowRun : public ProgramSchemeTest {
 protected:
  // One run of the program serves every case: it writes the pictures and
  // the texts the window drew.
  static void SetUpTestSuite() {
    ProgramSchemeTest::SetUpTestSuite();
    home_ = FreshProgramHome("tracks-window");
    const SmfBytes file = ThreeTrackFile();
    WriteFileBytes(home_.path + "/three.mid", std::string(file.begin(), file.end()));
    const std::string script = WriteScript(
        home_.path, "tracks.ks",
        "menu \"Color Schemes\" Golden\nopen " + Path("three.mid") + "\nwait passes 3\nrows height 14\n"
        "wait passes 2\npicture Tracks " + Path("summaries.png") + "\nrows height 15\nwait passes 2\n"
        "picture Tracks " + Path("notes.png") + "\ndump-text Tracks " + Path("texts.txt") +
        "\nanswer dialog 3\nquit\n");
    ran_ = RunProgramToEnd({"--headless", "--script", script}, home_.environment, &err_) == 0;
  }
  void SetUp() override {
    ASSERT_TRUE(ran_) << err_;
    ASSERT_NO_FATAL_FAILURE(OpenSchemes("tracks_window_run"));
    ASSERT_TRUE(ApplyColorSchemeResource(kSchemeGolden, false, false, false));
  }

  // A fresh song keeps the window's default column edges.
  static int32_t BarsLeft() { return kDefaultListColumns[kEdgeBarsArea]; }
  // The header's height is the style's: its bottom is the first line in
  // the rows' separator colour down the name column, and the rows follow
  // it a row height apart.
  static int32_t HeaderBottom(const Picture& picture, int32_t height) {
    const int32_t x = kDefaultListColumns[kEdgeLoop] - 6;
    const uint32_t separator = Rgb(SchemeColorRef(41));
    int32_t bottom = 0;
    while (bottom < 200 && picture.At(x, bottom) != separator) ++bottom;
    for (int32_t track = 0; track < 3; ++track)
      for (int32_t y = 1; y < height; ++y)
        EXPECT_NE(picture.At(x, bottom + track * height + y), separator) << "row " << track + 1 << " y " << y;
    for (int32_t track = 0; track <= 3; ++track)
      EXPECT_EQ(picture.At(x, bottom + track * height), separator) << "below row " << track;
    return bottom;
  }
  static int32_t RowTop(int32_t headerBottom, int32_t track, int32_t height) {
    return headerBottom + 1 + height * track;
  }
  // The x of a song tick with the window at its start.
  static int32_t TickX(int32_t songTick) { return BarsLeft() + ((songTick - 1) >> kZoomShift); }

  static std::string Path(const char* name) { return home_.path + "/" + name; }

  static inline ProgramHome home_;
  static inline bool ran_ = false;
  static inline std::string err_;
};

// Rows 14 pixels high: each track's row shows its events' spans in their
// kinds' colours, on the data area's ground, in the row the track has.
TEST_F(TracksWindowRun, RowsOfFourteenPixelsShowASpanPerEventInItsKindsColour) {
  const Picture picture(Path("summaries.png"));
  ASSERT_TRUE(picture.Read());
  std::vector<std::pair<int32_t, int32_t>> notes, ramp, sysex;
  for (const Note& n : kNotes) notes.push_back({SongTick(n.tick), SongTick(n.tick + n.length)});
  for (int32_t i = 0; i < kRampCount; ++i) ramp.push_back({SongTick(i * kRampStep), SongTick(i * kRampStep)});
  sysex.push_back({SongTick(kSysExTick), SongTick(kSysExTick)});
  struct Row {
    uint32_t colour;
    std::vector<Span> spans;
  };
  const Row rows[] = {{kNoteColour, SummarySpans(notes)}, {kChannelColour, SummarySpans(ramp)},
                      {kSysExColour, SummarySpans(sysex)}};
  ASSERT_EQ(rows[0].spans.size(), 4u);  // a pixel apart: four spans
  ASSERT_EQ(rows[1].spans.size(), 1u);  // the ramp is one span
  // The data area's left frame may cover the first pixels of a span.
  constexpr int32_t kFrame = 4;
  const int32_t height = 14;
  const int32_t header = HeaderBottom(picture, height);
  const uint32_t ground = Rgb(SchemeColorRef(43));
  for (int32_t track = 0; track < 3; ++track) {
    const Row& row = rows[track];
    const int32_t middle = RowTop(header, track, height) + height / 2;
    for (int32_t x = BarsLeft() + kFrame; x < TickX(SongTick(kLastBar * kBar)) - kFrame; ++x) {
      const int32_t pixel = x - BarsLeft();
      const bool inside = std::any_of(row.spans.begin(), row.spans.end(),
                                      [&](const Span& s) { return pixel >= s.start && pixel < s.end; });
      const uint32_t seen = picture.At(x, middle);
      EXPECT_EQ(seen, inside ? row.colour : ground) << "track " << track + 1 << " x " << x << std::hex << " " << seen;
    }
    // A span keeps to its track's row: above and below it lie the rows of
    // the other tracks, without its colour.
    const int32_t x = BarsLeft() + std::max(row.spans[0].start, kFrame);
    for (int32_t y = RowTop(header, track, height) - height; y < RowTop(header, track, height) + 2 * height; ++y) {
      const bool inRow = y >= RowTop(header, track, height) && y < RowTop(header, track, height) + height;
      if (!inRow) EXPECT_NE(picture.At(x, y), row.colour) << "track " << track + 1 << " y " << y;
    }
  }
}

// Rows 15 pixels high: the notes in miniature, one pixel high, each at its
// pitch between the lowest and the highest; other events two pixels high
// at the bottom of the row.
TEST_F(TracksWindowRun, RowsOfFifteenPixelsShowTheNotesInMiniature) {
  const Picture picture(Path("notes.png"));
  ASSERT_TRUE(picture.Read());
  const int32_t height = 15;
  const int32_t header = HeaderBottom(picture, height);
  const uint8_t lowest = 60, highest = 72;
  // A row's last pixel is the line that parts it from the next.
  const int32_t top = RowTop(header, 0, height) + 2, bottom = RowTop(header, 0, height) + height - 1 - 2;
  const int32_t span = bottom - top - 3;
  std::set<std::pair<int32_t, int32_t>> expected;
  for (const Note& n : kNotes) {
    const int32_t y = bottom - 1 - int32_t(std::lround(double(span) * (n.pitch - lowest) / (highest - lowest)));
    for (int32_t x = TickX(SongTick(n.tick)); x < TickX(SongTick(n.tick + n.length)); ++x) expected.insert({x, y});
  }
  // Every pixel of the first row's bars area that is not its ground is a
  // note's, and every note's pixel is drawn.
  const uint32_t ground = picture.At(BarsLeft() + 2, top + 1);
  EXPECT_EQ(ground, Rgb(SchemeColorRef(46)));
  std::set<std::pair<int32_t, int32_t>> drawn;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = BarsLeft() + 2; x < TickX(SongTick(kLastBar * kBar)); ++x)
      if (picture.At(x, y) != ground) drawn.insert({x, y});
  EXPECT_EQ(drawn, expected);

  // The ramp: a pixel per controller, two high at the bottom of its row;
  // the SysEx message likewise in the third row.
  struct Other {
    int32_t track;
    std::vector<int32_t> ticks;
  };
  std::vector<int32_t> ramp;
  for (int32_t i = 0; i < kRampCount; ++i) ramp.push_back(SongTick(i * kRampStep));
  for (const Other& other : {Other{1, ramp}, Other{2, {SongTick(kSysExTick)}}}) {
    const int32_t rowBottom = RowTop(header, other.track, height) + height - 1 - 2;
    std::set<int32_t> columns;
    for (int32_t t : other.ticks) columns.insert(TickX(t));
    const uint32_t rowGround = picture.At(BarsLeft() + 2, rowBottom - 4);
    for (int32_t x = BarsLeft() + 2; x < TickX(SongTick(kLastBar * kBar)); ++x) {
      const bool lit = columns.count(x) != 0;
      for (int32_t y : {rowBottom - 2, rowBottom - 1})
        EXPECT_EQ(picture.At(x, y) != rowGround, lit) << "track " << other.track + 1 << " x " << x << " y " << y;
      EXPECT_EQ(picture.At(x, rowBottom - 3), rowGround) << "track " << other.track + 1 << " x " << x;
    }
  }
}

// The bar ruler: each label centred over its bar, and a label left out
// while the bars since the last one drawn are narrower than "8888".
TEST_F(TracksWindowRun, TheBarRulerLabelsBarsAndLeavesOutLabelsThatWouldCrowd) {
  const Picture picture(Path("notes.png"));
  ASSERT_TRUE(picture.Read());
  const int32_t header = HeaderBottom(picture, 15);
  std::ifstream in(Path("texts.txt"));
  std::map<int, Label> labels;
  int digit = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
    if (!(words >> left >> top >> right >> bottom >> text)) continue;
    if (bottom > header + 1 || left < BarsLeft() - 8) continue;
    if (text.find_first_not_of("0123456789") != std::string::npos) continue;
    // The journal holds every drawing of the ruler, the song's first (before
    // its meter was read) too: the last one drawn is the window as shown.
    const int bar = std::stoi(text);
    if (bar == 1) labels.clear();
    labels[bar] = {left, right, bar};
    digit = (right - left) / int(text.size());
  }
  ASSERT_FALSE(labels.empty()) << "no bar numbers in the ruler";
  const int eights = 4 * digit;
  auto barX = [](int bar) { return TickX(SongTick((bar - 1) * kBar)); };
  // At 12 pixels a bar, four digits do not fit: some labels must go.
  ASSERT_LT(barX(2) - barX(1), eights);
  int lastDrawn = 0;
  for (int bar = 1; bar <= kLastBar; ++bar) {
    const bool shown = lastDrawn == 0 || barX(bar) - barX(lastDrawn) >= eights;
    ASSERT_EQ(labels.count(bar) != 0, shown) << "bar " << bar;
    if (!shown) continue;
    lastDrawn = bar;
    const Label& l = labels[bar];
    const int centre = (barX(bar) + barX(bar + 1)) / 2;
    EXPECT_LE(std::abs((l.left + l.right) / 2 - centre), 1) << "bar " << bar;
    EXPECT_GE(l.left, BarsLeft()) << "bar " << bar;
  }
}

}  // namespace
