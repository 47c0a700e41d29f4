// The Tracks window on a real window of the headless window layer: its
// coordinate mappings (with the 16-bit clamp that keeps a coordinate's
// sign), the rows and their cells read back as pixels and drawn texts, the
// bar ruler's label spacing, the end-of-section mark, a window taller than
// 32 rows, scrolling by rows and bars, the row geometry and output labels
// of the track rows, the Bank, Pgm and InpSel texts, help tags, and the
// row height's summary rebuild.
// Every expected place comes from the layout's formulas computed here.
#include "windows/track_list_clicks.h"
#include "windows/tracks_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "midi/ports/missing_destinations.h"
#include "midi/ports/output_type_labels.h"
#include "model/conductor_bars.h"
#include "model/list_columns.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/draw/rect.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window_ports.h"
#include "tests/windows/track_rows_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/editor_lane_hooks.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/track_rows.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/main_windows.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_panes.h"
#include "windows/wiring.h"
#include "midi/files/program_names.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/support/pascal_text.h"
#include "tests/support/string_lists.h"
#include "tests/support/test_env.h"
#include "tests/windows/input_driver_fixture.h"
#include "windows/track_list_popups.h"

namespace {

using track_rows::EntryPixel;
using track_rows::kListRow;
using track_rows::kListTop;
using track_rows::kMuteLeft;
using track_rows::kNameStart;
using track_rows::kRecordLeft;
using track_rows::kRowHeight;
using track_rows::kSoloLeft;
using track_rows::kSoloRight;
using track_rows::kWidth;

// The section's column edges under test: the transpose column (T) has no
// width.
constexpr int16_t kEdges[kTracksColumnEdgeCount] = {160, 300, 340, 400, 436, 436, 466, 526, 606, 666, 900, 0};
constexpr int16_t kBarTicks = 4 * 384;

class TracksWindowTest : public TrackRowsFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("tracks_program"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpWindow(3));
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = 384;
    std::memcpy(gCurrentSection->listColumns, kEdges, sizeof kEdges);
    LoadTracksColumnEdges();
    gWindows.SetTracksScrollRange(1000);
    gWindows.SetTracksScrollValue(0);
  }

  using TrackRowsFixture::Name;
  static void Name(Track* t, const std::string& name) {
    std::memset(t->name, ' ', kTrackNameLength);
    std::memcpy(t->name, name.data(), std::min<size_t>(name.size(), kTrackNameLength));
  }

  std::vector<DrawTextRecord> Draw() {
    DrawTextJournalClear();
    Redraw();
    return DrawTextJournalRead();
  }
  std::vector<uint32_t> Pixels() const {
    DrawSurface* surface = record_.port->surface;
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < DrawSurfaceHeight(surface); ++y)
      for (int32_t x = 0; x < DrawSurfaceWidth(surface); ++x) all.push_back(DrawSurfacePixel(surface, x, y));
    return all;
  }
  // The pixels of a full redraw as the window stands now.
  std::vector<uint32_t> FullRedraw() {
    Draw();
    return Pixels();
  }
};

TEST_F(TracksWindowTest, MappingsFollowTheLayoutAndKeepTheSignWhenClamped) {
  gTracksFirstTick = 3 * kBarTicks + 1;
  const int32_t e9 = kEdges[9];
  struct Case {
    int32_t tick;
    int32_t x;
  };
  const Case cases[] = {
      {gTracksFirstTick, e9},
      {gTracksFirstTick + 640, e9 + 10},
      {gTracksFirstTick - 64, e9 - 1},
      // Far off the window on either side: the sign survives the clamp.
      {gTracksFirstTick - (40000 << 6), -32767},
      {gTracksFirstTick + (40000 << 6), 32766},
  };
  for (const Case& c : cases) EXPECT_EQ(TickToTracksX(c.tick), c.x) << c.tick;
  EXPECT_EQ(ClampTracksCoordinate(-50000), -32767);
  EXPECT_EQ(ClampTracksCoordinate(50000), 32766);
  EXPECT_EQ(TracksXToTick(int16_t(e9 + 10)), gTracksFirstTick + (10 << 6));
  EXPECT_EQ(TracksXToTick(0), 1) << "never below the first tick";
  const int32_t barsRight = kWidth - gScrollBarWidth;
  EXPECT_EQ(TracksLastVisibleTick(), ((barsRight - e9) << 6) + gTracksFirstTick);

  SetScrollBarValue(&record_, 0, kAxisVertical, 3);
  EXPECT_EQ(TrackRowTop(5), kListTop + 2 * kRowHeight);
  EXPECT_EQ(TrackRowTop(1), kListTop - 2 * kRowHeight) << "a row above the first shown has a negative offset";
  EXPECT_EQ(TrackRowAtY(kListTop), 3);
  EXPECT_EQ(TrackRowAtY(kListTop + kRowHeight - 1), 3) << "the row's last pixel";
  EXPECT_EQ(TrackRowAtY(kListTop + kRowHeight), 4);
  EXPECT_EQ(TrackRowAtY(5), 2) << "above the rows: the row before the first shown";
  EXPECT_EQ(TrackRowAtY(30000), 31);
  SetScrollBarValue(&record_, 0, kAxisVertical, 0);
  EXPECT_EQ(TrackRowAtY(5), 0);
}

TEST_F(TracksWindowTest, RowsShowTheirTracksCellByCell) {
  Track* solo = Numbered(0);
  solo->playFlags |= kTrackSolo;
  Name(solo, "Drums");
  Track* sounding = Numbered(1);
  sounding->playFlags |= kTrackAudible;
  Name(sounding, "A very long track name indeed ok");
  Track* armed = Numbered(2);
  armed->stateFlags |= kTrackStateArmed;
  armed->playbackQuantum = 96;
  armed->transpose = 5;
  armed->velocityOffset = -3;
  const std::vector<DrawTextRecord> drawn = Draw();
  // The list's texts: rows and titles, left of the bars area.
  std::vector<std::string> texts;
  for (const DrawTextRecord& r : drawn)
    if (r.rect.left < kEdges[9]) texts.push_back(r.text);
  auto has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };

  // Lamps: solo lit on row 0, the sounding track's mute lamp on row 1, the
  // armed track's record lamp on row 2; the others in the list's ground.
  const int32_t soloX = (kSoloLeft + kSoloRight) / 2, muteX = (kMuteLeft + kSoloLeft) / 2,
                recordX = (kRecordLeft + kMuteLeft) / 2;
  EXPECT_EQ(Pixel(soloX, LampY(0)), EntryPixel(56));
  EXPECT_EQ(Pixel(soloX, LampY(1)), EntryPixel(9));
  EXPECT_EQ(Pixel(muteX, LampY(1)), EntryPixel(55));
  EXPECT_EQ(Pixel(muteX, LampY(0)), EntryPixel(9));
  EXPECT_EQ(Pixel(recordX, LampY(2)), EntryPixel(54));
  EXPECT_EQ(Pixel(recordX, LampY(1)), EntryPixel(9));
  // The bars area's ground right of the list.
  EXPECT_EQ(Pixel(kEdges[9] + 30, RowTop(5) + 3), EntryPixel(43));

  for (const char* number : {"1", "2", "3"}) EXPECT_TRUE(has(number)) << number;
  EXPECT_FALSE(has("4")) << "numbers without a track show nothing";
  EXPECT_TRUE(has("Drums"));
  // The long name is cut with "..." to the name cell (name start - 2 to E0 - 4).
  const auto cut = std::find_if(texts.begin(), texts.end(), [](const std::string& s) {
    return s.rfind("A very", 0) == 0 && s.size() > 3 && s.substr(s.size() - 3) == "...";
  });
  ASSERT_NE(cut, texts.end());
  for (const DrawTextRecord& r : drawn)
    if (r.text == *cut) EXPECT_LE(r.rect.right, kEdges[0] - 4);
  // The settings: quantize, velocity shown, transpose's column has no width.
  EXPECT_TRUE(has("96"));
  EXPECT_TRUE(has("-3"));
  EXPECT_FALSE(has("5")) << "a column of width 0 shows no cells";
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& s) { return s.rfind("Port:", 0) == 0; }),
            3);
  // Titles over the columns that have a width, none over the empty one.
  for (const char* title : {"Bars", "Outputs", "Bank", "Pgm", "Q", "V", "InpSel", "Plugs", "Levels"})
    EXPECT_TRUE(has(title)) << title;
  EXPECT_FALSE(has("T"));
}

// A track routed through the outputs table shows its outputs' names and
// the program as its first output counts them; an output index past the
// table is left out.
TEST_F(TracksWindowTest, OutputsAndProgramsShowThroughTheOutputsTable) {
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(2, 0));
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "Lead" : "Pad";
    OutputChannel* output = GetOutputRecord(i);
    output->name[0] = uint8_t(name.size());
    std::memcpy(output->name + 1, name.data(), name.size());
  }
  GetOutputRecord(1)->options |= kOutputProgramsFromOne;
  Track* first = OnOutput(0, 1);
  first->program = 4;
  Track* both = OnOutput(1, 0);
  both->outputCount = 2;
  both->outputs[1] = uint16_t(1 << 8);
  both->program = 4;
  Track* damaged = OnOutput(2, 0);
  damaged->outputCount = 2;
  damaged->outputs[1] = uint16_t(99 << 8);
  damaged->program = 0x80;  // none
  std::vector<std::string> outputs, programs;
  for (const DrawTextRecord& r : Draw()) {
    if (r.rect.left >= kEdges[0] + 38 && r.rect.right <= kEdges[1] && r.rect.top >= kListTop) outputs.push_back(r.text);
    if (r.rect.left >= kEdges[2] && r.rect.right <= kEdges[3] && r.rect.top >= kListTop) programs.push_back(r.text);
  }
  EXPECT_EQ(outputs, (std::vector<std::string>{"Pad", "Lead, Pad", "Lead"}));
  EXPECT_EQ(programs, (std::vector<std::string>{"5", "4"})) << "from 1 on the first output's option; none shows nothing";
}

// The flat style letters its buttons and lights them in the same scheme
// entries; a selected track's row takes the selection ground.
TEST_F(TracksWindowTest, FlatStyleLightsLetteredButtons) {
  gDrawFlags = kDrawFlagAltLayout;
  Numbered(0)->playFlags |= kTrackSolo;
  Numbered(1)->playFlags |= kTrackAudible;
  Numbered(2)->stateFlags |= kTrackStateArmed;
  SelectTrackRange(1, 1);
  Draw();
  // Inside each button's frame, below its letter's baseline.
  auto inside = [&](int16_t left, int32_t row) { return Pixel(left + 6, RowTop(row) + kRowHeight - 3); };
  EXPECT_EQ(inside(kSoloLeft, 0), EntryPixel(56));
  EXPECT_EQ(inside(kMuteLeft, 1), EntryPixel(55));
  EXPECT_EQ(inside(kRecordLeft, 2), EntryPixel(54));
  EXPECT_NE(inside(kSoloLeft, 1), EntryPixel(56));
  // The Plugs column, where no text lies.
  EXPECT_EQ(Pixel(kEdges[7] + 30, RowTop(1) + 3), EntryPixel(98)) << "the selected row";
  EXPECT_EQ(Pixel(kEdges[7] + 30, RowTop(0) + 3), EntryPixel(9));
  // The levels column at rest: an empty bar of unlit segments on either
  // ground.
  for (int32_t row : {0, 1}) EXPECT_EQ(Pixel(kEdges[8] + 10, RowTop(row) + 3), EntryPixel(68)) << row;
}

// The header's titles stand apart: "Name" ends 10 pixels right of E0, or
// shows only its first letter at E0 + 1 when it would reach the R, M, S
// letters; no two titles overlap, and the rows' names start clear of the
// divider after the solo button.
TEST_F(TracksWindowTest, HeaderTitlesStandApartAndNamesClearTheButtons) {
  struct Case {
    int16_t e0;
    const char* name;
  };
  for (const Case& c : {Case{kEdges[0], "Name"}, Case{int16_t(kNameStart + 12), "N"}}) {
    SCOPED_TRACE(c.e0);
    int16_t edges[12];
    std::memcpy(edges, kEdges, sizeof edges);
    edges[0] = c.e0;
    std::memcpy(gCurrentSection->listColumns, edges, sizeof edges);
    LoadTracksColumnEdges();
    Name(Numbered(0), "Drums");
    const std::vector<DrawTextRecord> drawn = Draw();
    TbPortCurrentSet(record_.port);
    UseListFont();
    TbTextStyleSet(kTbStyleBold);
    Str255 title = {4, 'N', 'a', 'm', 'e'};
    const int32_t nameWidth = TbTextWidth(title);
    TbTextStyleSet(0);
    // The status cell's text sits in the row above the titles.
    const Rect status = TracksStatusCellRect();
    std::vector<DrawTextRecord> titles;
    for (const DrawTextRecord& r : drawn)
      if ((r.rect.top + r.rect.bottom) / 2 > status.bottom && r.rect.top < kListTop && r.rect.left < kEdges[9])
        titles.push_back(r);
    const auto name = std::find_if(titles.begin(), titles.end(), [&](const DrawTextRecord& r) { return r.text == c.name; });
    ASSERT_NE(name, titles.end());
    if (std::string(c.name) == "Name") {
      EXPECT_EQ(name->rect.right, c.e0 + 10);
      EXPECT_EQ(name->rect.left, c.e0 + 10 - nameWidth);
    } else {
      EXPECT_LT(c.e0 + 10 - nameWidth, kSoloRight) << "the whole title would reach the S letter";
      EXPECT_EQ(name->rect.left, c.e0 + 1);
    }
    std::sort(titles.begin(), titles.end(),
              [](const DrawTextRecord& a, const DrawTextRecord& b) { return a.rect.left < b.rect.left; });
    for (size_t i = 0; i + 1 < titles.size(); ++i)
      EXPECT_LE(titles[i].rect.right, titles[i + 1].rect.left) << titles[i].text << " runs into " << titles[i + 1].text;
    for (const DrawTextRecord& r : drawn)
      if (r.text == "Drums") EXPECT_GE(r.rect.left, std::min(kSoloRight, kNameStart) + 2) << "on the divider";
  }
}

// Ruler labels in a colour close to the ruler's ground are lightened or
// darkened until they read: here entries 25 and 19 differ by a few steps.
TEST_F(TracksWindowTest, RulerLabelsReadOnTheirGround) {
  const std::vector<DrawTextRecord> drawn = Draw();
  const uint32_t ground = EntryPixel(19);
  auto sum = [](uint32_t p) { return int32_t((p >> 16) & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p & 0xFF); };
  int labels = 0;
  for (const DrawTextRecord& r : drawn) {
    if (r.rect.left < kEdges[9] || r.rect.top < kListRow || r.rect.bottom > kListTop + 2) continue;
    ++labels;
    int32_t contrast = 0;
    for (int32_t y = r.rect.top; y < r.rect.bottom; ++y)
      for (int32_t x = r.rect.left; x < r.rect.right; ++x) contrast = std::max(contrast, std::abs(sum(Pixel(x, y)) - sum(ground)));
    EXPECT_GE(contrast, 100) << "label " << r.text;
  }
  EXPECT_GT(labels, 2);
}

TEST_F(TracksWindowTest, RulerLeavesOutLabelsThatWouldCrowd) {
  gTracksZoomShift = 8;  // six pixels a bar: labels must skip
  const std::vector<DrawTextRecord> drawn = Draw();
  TbPortCurrentSet(record_.port);
  UseListFont();
  const uint8_t widest[] = {4, '8', '8', '8', '8'};
  const int32_t labelWidth = TbTextWidth(widest);
  const int32_t e9 = kEdges[9], barsRight = kWidth - gScrollBarWidth;
  std::vector<std::string> expected;
  int32_t gathered = labelWidth;
  const int32_t lastTick = ((barsRight - e9) << 8) + 1;
  for (int32_t bar = 0; bar <= 40; ++bar) {
    const int32_t start = bar * kBarTicks + 1;
    if (start > lastTick) break;
    const int32_t left = e9 + ((start - 1) >> 8), right = e9 + ((start - 1 + kBarTicks) >> 8);
    gathered += right - left;
    if (gathered < labelWidth) continue;
    expected.push_back(std::to_string(bar + 1));
    gathered = 0;
  }
  std::vector<std::string> labels;
  for (const DrawTextRecord& r : drawn)
    if (r.rect.left >= e9 && r.rect.top >= kListRow + 2 && r.rect.bottom <= kListTop + 2) labels.push_back(r.text);
  EXPECT_GT(expected.size(), 2u);
  EXPECT_EQ(labels, expected);
}

TEST_F(TracksWindowTest, EndOfSectionIsMarkedByFourLines) {
  gCurrentSection->sectionLength = 2 * kBarTicks + 1;
  Draw();
  const int32_t x = kEdges[9] + ((gCurrentSection->sectionLength - gTracksFirstTick) >> 6);
  const int32_t y = RowTop(4) + 5;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Pixel(x + 2 * i, y), EntryPixel(25)) << i;
    EXPECT_EQ(Pixel(x + 2 * i + 1, y), EntryPixel(43)) << i;
  }
}

TEST_F(TracksWindowTest, ATallWindowShowsTracks0To31Only) {
  for (int32_t n = 3; n < 32; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
  OpenWindow(40);
  EXPECT_EQ(GetTrackRowsEnd() - GetTracksVScrollValue(), 32);
  int32_t visited = 0;
  ForEachVisibleTrack([](void* data) { ++*static_cast<int32_t*>(data); }, &visited);
  EXPECT_EQ(visited, 32);
  ScrollTracksRows(kTracksScrollPageDown, 0);
  EXPECT_EQ(GetTracksVScrollValue(), 0) << "the last first row is 32 - visible rows";
  Draw();
  // Row 31's line is drawn; nothing below row 32's top.
  EXPECT_EQ(Pixel(kEdges[0] + 20, RowTop(31) + kRowHeight - 1), EntryPixel(41));
  EXPECT_EQ(Pixel(kEdges[0] + 20, RowTop(33) + 2), EntryPixel(9));
}

TEST_F(TracksWindowTest, ScrollingByRowsAndBarsStaysInRange) {
  struct RowCase {
    int16_t code;
    int32_t value;
    int32_t first;
  };
  const int32_t last = 32 - visibleRows_;
  const RowCase rows[] = {
      {kTracksScrollLineUp, 0, 0},        {kTracksScrollLineDown, 0, 1},
      {kTracksScrollPageDown, 0, 1 + visibleRows_ - 1}, {kTracksScrollThumb, 100, last},
      {kTracksScrollPageDown, 0, last},   {kTracksScrollPageUp, 0, last - (visibleRows_ - 1)},
      {kTracksScrollThumb, 2, 2},
  };
  for (const RowCase& c : rows) {
    ScrollTracksRows(c.code, c.value);
    EXPECT_EQ(GetTracksVScrollValue(), c.first) << c.code << " " << c.value;
  }
  const int32_t lastBar = 40;  // the section's last tick starts bar 40 (from 0)
  const int32_t page = std::max<int32_t>((((kWidth - gScrollBarWidth - kEdges[9]) << 6) + 1 - 1) / kBarTicks - 1, 1);
  EXPECT_EQ(TracksVisibleBars(), page);
  struct BarCase {
    int16_t code;
    int32_t value;
    int32_t bar;
  };
  const BarCase bars[] = {
      {kTracksScrollLineUp, 0, 0},  {kTracksScrollLineDown, 0, 1}, {kTracksScrollPageDown, 0, 1 + page},
      {kTracksScrollThumb, 500, lastBar}, {kTracksScrollLineDown, 0, lastBar}, {kTracksScrollThumb, 3, 3},
  };
  for (const BarCase& c : bars) {
    ScrollTracksBars(c.code, c.value);
    EXPECT_EQ(gWindows.GetTracksScrollValue(), c.bar) << c.code << " " << c.value;
    EXPECT_EQ(GetScrollBarValue(gTrackWindow, 0, kAxisHorizontal), c.bar) << "the window's own bar shows it";
    EXPECT_EQ(gTracksFirstTick, c.bar * kBarTicks + 1);
  }
  // A time out of view comes to the middle of the visible bars.
  RevealTracksTime(30 * kBarTicks + 1);
  EXPECT_EQ(gWindows.GetTracksScrollValue(), 30 - page / 2);
  const int32_t before = gWindows.GetTracksScrollValue();
  RevealTracksTime(gTracksFirstTick + 10);
  EXPECT_EQ(gWindows.GetTracksScrollValue(), before) << "a visible time scrolls nothing";
}

// Coming back to the window after the selection moved shows its start;
// coming back to an unchanged selection keeps the view.
TEST_F(TracksWindowTest, ActivationRevealsAMovedSelectionStart) {
  gPlaying = 0;
  gSelectionStartTick = 1;
  ActivateTracksWindow(false);
  ActivateTracksWindow(true);
  EXPECT_EQ(gWindows.GetTracksScrollValue(), 0);
  ActivateTracksWindow(false);
  gSelectionStartTick = 25 * kBarTicks + 1;
  ActivateTracksWindow(true);
  EXPECT_EQ(gWindows.GetTracksScrollValue(), 25 - TracksVisibleBars() / 2);
  EXPECT_LE(gTracksFirstTick, gSelectionStartTick);
  EXPECT_GE(TracksLastVisibleTick(), gSelectionStartTick);
}

// A full redraw shows the selection's bands, and shows them once however
// often it runs; leaving or entering the window brings bands drawn before
// the selection changed up to date.
TEST_F(TracksWindowTest, RedrawsAndActivationShowTheSelectionAsItStands) {
  gPlaying = 0;
  SetRangeTicks(1, 1);
  SelectTrackRange(0, 1);
  const std::vector<uint32_t> unselected = FullRedraw();
  SetRangeTicks(2 * kBarTicks + 1, 5 * kBarTicks + 1);
  const std::vector<uint32_t> selected = FullRedraw();
  EXPECT_NE(selected, unselected) << "the band";
  EXPECT_EQ(FullRedraw(), selected) << "a second redraw draws the band once";
  for (bool active : {false, true}) {
    // The range moves while its bands show.
    SetRangeTicks(active ? 2 * kBarTicks + 1 : 3 * kBarTicks + 1, 6 * kBarTicks + 1);
    ActivateTracksWindow(active);
    const std::vector<uint32_t> shown = Pixels();
    EXPECT_EQ(shown, FullRedraw()) << (active ? "entering" : "leaving");
  }
}

// Scrolling by bars or rows moves the pixels that stay in view and marks
// only what came into view (and the header's strips over the bars) for
// repainting: once painted, the window shows what a full redraw at the new
// place shows, the selection's band and outline included, and the notes
// that start left of what came into view and reach into it.
TEST_F(TracksWindowTest, AScrollRepaintsOnlyWhatCameIntoViewAndMatchesAFullRedraw) {
  gPlaying = 0;
  // Three-bar notes a bar apart on track 0, a controller every sixteenth
  // on track 1.
  std::vector<std::vector<uint8_t>> notes, controllers;
  for (int32_t bar = 0; bar < 36; ++bar) notes.push_back(Note(1 + bar * kBarTicks, uint8_t(40 + bar), 3 * kBarTicks));
  for (int32_t i = 0; i < 40 * 16; ++i) controllers.push_back(Short(1 + i * kBarTicks / 16, uint8_t(i % 128)));
  SetCurrentTrackIndex(0);
  AttachList(notes);
  SetCurrentTrackIndex(1);
  AttachList(controllers);
  SelectTrackRange(0, 4);
  SetRangeTicks(2 * kBarTicks + 1, 5 * kBarTicks + 1);
  FullRedraw();
  ValidateRect(record_.window, nullptr);
  const int32_t right = kWidth - gScrollBarWidth, middleX = (kEdges[9] + right) / 2;
  struct Case {
    bool rows;
    int16_t code;
    POINT moved, drawn;  // a point moved, not repainted, and one repainted
  };
  const int32_t lastRowTop = RowTop(visibleRows_ - 1);
  const Case cases[] = {
      {false, kTracksScrollLineDown, {middleX, RowTop(1)}, {right - 2, RowTop(1)}},
      {false, kTracksScrollLineDown, {middleX, RowTop(1)}, {right - 2, RowTop(1)}},
      {false, kTracksScrollLineUp, {middleX, RowTop(1)}, {kEdges[9] + 2, RowTop(1)}},
      {true, kTracksScrollLineDown, {middleX, RowTop(1)}, {20, lastRowTop + 2}},
      {true, kTracksScrollPageDown, {20, RowTop(0) + 2}, {20, lastRowTop + 2}},
      {true, kTracksScrollLineUp, {middleX, lastRowTop - 2}, {20, RowTop(0) + 2}},
  };
  for (const Case& c : cases) {
    if (c.rows) {
      ScrollTracksRows(c.code, 0);
    } else {
      ScrollTracksBars(c.code, 0);
    }
    const HRGN update = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetUpdateRgn(record_.window, update, false), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(update, c.moved.x, c.moved.y)) << c.rows << " " << c.code;
    EXPECT_TRUE(PtInRegion(update, c.drawn.x, c.drawn.y)) << c.rows << " " << c.code;
    DeleteObject(update);
    PAINTSTRUCT paint;
    BeginPaint(record_.window, &paint);
    DrawTracksWindow();
    EndPaint(record_.window, &paint);
    const std::vector<uint32_t> shown = Pixels();
    EXPECT_EQ(shown, FullRedraw()) << c.rows << " " << c.code;
    ValidateRect(record_.window, nullptr);
  }
}

TEST_F(TracksWindowTest, RowCellsAndOutputLabels) {
  SelectTrackNumber(1);
  gCurrentTrackNumber = 1;
  SetScrollBarValue(&record_, 0, kAxisVertical, 0);
  struct Cell {
    void (*place)();
    int16_t left, right;
  };
  const Cell cells[] = {
      {SetDrawRectToTrackSoloCell, kSoloLeft, kSoloRight},
      {SetDrawRectToTrackMuteCell, kMuteLeft, kSoloLeft},
      {SetDrawRectToTrackRecordCell, kRecordLeft, kMuteLeft},
      {SetDrawRectToTrackNameCell, kNameStart - 2, kEdges[0] - 4},
      {SetDrawRectToTrackNumberColumn, kEdges[0], kEdges[0] + 11},
      {SetDrawRectToTrackBarsCell, kEdges[0] + 15, kEdges[0] + 37},
      {SetDrawRectToTrackOutputCell, kEdges[0] + 38, kEdges[1]},
  };
  for (const Cell& c : cells) {
    c.place();
    EXPECT_EQ(gScratchRect.left, c.left);
    EXPECT_EQ(gScratchRect.right, c.right);
    EXPECT_EQ(gScratchRect.bottom, RowTop(1) + kRowHeight);
  }
  SetDrawRectToTrackColumn(7);
  EXPECT_EQ(gScratchRect.left, kEdges[7]);
  EXPECT_EQ(gScratchRect.right, std::min<int32_t>(kEdges[8], kWidth - 16));
  SetScrollBarValue(&record_, 0, kAxisVertical, 3);
  SetDrawRectToTrackRow();
  EXPECT_EQ(gScratchRect.top, kListTop - 2 * kRowHeight);

  // Labels and the reduction of a stored type and port.
  struct Label {
    uint8_t type, port;
    bool alternative;
    uint8_t resolvedType, resolvedPort;
    const char* text;
  };
  const Label labels[] = {
      {9, 3, false, 2, 3, "[M C3]"},
      {9, 3, true, 2, 3, "[Modem C3]"},
      {12, 0, false, 12, 0, "SC"},
      {12, 1, false, 12, 0, "SC2"},
  };
  for (const Label& l : labels) {
    EXPECT_EQ(StringFromPascal(GetOutputTypeLabel(l.type, l.port, l.alternative, 0)), l.text);
    uint8_t type = l.type, port = l.port;
    ResolveOutputTypeAndPort(&type, &port);
    EXPECT_EQ(type, l.resolvedType) << int(l.type);
    EXPECT_EQ(port, l.resolvedPort) << int(l.type);
  }
  constexpr uint8_t kBase[] = {2, 'S', 'C'};
  EXPECT_EQ(StringFromPascal(PStringWithNumber(kBase, 12)), "SC12");

  gSelectionStartTick = 0;
  gSelectionEndTick = 100;
  EXPECT_FALSE(IsTickInSelection(0));
  EXPECT_TRUE(IsTickInSelection(1));
  EXPECT_FALSE(IsTickInSelection(100));
  EXPECT_TRUE(IsSelectionNonEmpty());
  gSelectionEndTick = 0;
  EXPECT_FALSE(IsSelectionNonEmpty());
}

TEST_F(TracksWindowTest, ColumnEdgesFromTheSongAreBounded) {
  struct Case {
    std::vector<int16_t> stored;
    std::vector<int16_t> used;
  };
  const std::vector<int16_t> defaults(kDefaultListColumns, kDefaultListColumns + 12);
  const Case cases[] = {
      // Out of order and out of range: each edge at least the one before.
      {{200, 150, 340, -5, 9000, 400, 500, 520, 560, 600, 700, 3},
       {200, 200, 340, 340, 8000, 8000, 8000, 8000, 8000, 8000, kWidth, 3}},
      // Edges that would cover the row header: the section has no layout.
      {{0, 0, 0, 0, 0, 0, 0, 30, 60, 120, 888, 0}, defaults},
  };
  for (const Case& c : cases) {
    std::memcpy(gCurrentSection->listColumns, c.stored.data(), 24);
    LoadTracksColumnEdges();
    std::vector<int16_t> used(gTracksLayout.edges, gTracksLayout.edges + 12);
    std::vector<int16_t> expected = c.used;
    expected[kEdgeWindowRight] = kWidth;
    EXPECT_EQ(used, expected);
  }
}

// A section made current brings its own column edges into use at once:
// the Tracks window's (its right edge the window's) and the ones a new
// section starts from and the preferences keep, drawn or not.
TEST_F(TracksWindowTest, ASectionMadeCurrentPutsItsColumnEdgesInUse) {
  const EditorLaneHooks saved = gEditorLanes;
  WireTracksPanes();
  const int16_t other[kListColumnCount] = {180, 320, 350, 380, 410, 440, 470, 500, 530, 560, 700, 0};
  std::memcpy(gCurrentSection->listColumns, other, sizeof other);
  ApplySectionView(false);
  std::vector<int16_t> expected(other, other + kListColumnCount);
  EXPECT_EQ(std::vector<int16_t>(gListColumnPositions, gListColumnPositions + kListColumnCount), expected);
  expected[kEdgeWindowRight] = kWidth;
  EXPECT_EQ(std::vector<int16_t>(gTracksLayout.edges, gTracksLayout.edges + kListColumnCount), expected);
  EXPECT_EQ(TickToTracksX(gTracksFirstTick), other[9]) << "the bars area starts where the section says";
  gEditorLanes = saved;
}

TEST_F(TracksWindowTest, HelpTagsNameTheAreaUnderThePoint) {
  struct Case {
    Point where;
    const char* tag;
  };
  const int16_t row1 = int16_t(RowTop(1) + kRowHeight / 2);
  const Case cases[] = {
      {{row1, (kSoloLeft + kSoloRight) / 2}, "Solo"},
      {{row1, (kMuteLeft + kSoloLeft) / 2}, "Mute"},
      {{row1, (kRecordLeft + kMuteLeft) / 2}, "Record enable"},
      {{row1, 100}, "Click to select entire track or Alt-click to rename track"},
      {{row1, kEdges[0] + 20}, "No. of measures"},
      {{row1, (kEdges[2] + kEdges[3]) / 2}, "Program"},
      {{row1, kEdges[8] + 5}, "Set VU colors"},
      {{int16_t(kListTop - 5), kEdges[2]}, "Change column width"},
      {{5, 3}, "Set zoom level"},
      // The cells in the row of the header buttons (a list row and its
      // margin high): the status cell right of the third button, the
      // display-columns cell over the setting columns and the levels.
      {{int16_t((kListRow + 2) / 2), int16_t(1 + 3 * (kListRow + 2) + 5)}, "Select subsection or parent section"},
      {{int16_t((kListRow + 2) / 2), int16_t(kEdges[0] - 4 - 1)}, "Select subsection or parent section"},
      {{int16_t((kListRow + 2) / 2), int16_t(kEdges[2] - 1)}, "Set display columns"},
      {{int16_t((kListRow + 2) / 2), int16_t(kEdges[9] - 1)}, "Set display columns"},
  };
  for (const Case& c : cases) {
    Str255 text;
    Rect area{};
    ASSERT_TRUE(TracksHelpTag(c.where, text, &area)) << c.tag;
    EXPECT_EQ(StringFromPascal(text), c.tag);
    EXPECT_TRUE(TbPointInRect(c.where, &area)) << c.tag;
  }
  Str255 text;
  Rect area{};
  EXPECT_FALSE(TracksHelpTag({row1, kEdges[9] + 40}, text, &area)) << "the bars area has no tag";
}

// With no section current (a song being closed) a paint clears what the
// window showed, in the list's ground, and draws nothing of a section; a
// scroll by bars has no section to measure and moves nothing.
TEST_F(TracksWindowTest, WithNoSectionCurrentThePaintOnlyErasesAndBarsDoNotScroll) {
  ASSERT_FALSE(Draw().empty()) << "the song's window shows texts";
  Section* const shown = gCurrentSection;
  gCurrentSection = nullptr;
  const int32_t scrolled = gWindows.GetTracksScrollValue(), firstTick = gTracksFirstTick;
  EXPECT_TRUE(Draw().empty());
  for (const uint32_t pixel : Pixels()) ASSERT_EQ(pixel, EntryPixel(9));
  for (const int16_t code : {kTracksScrollLineDown, kTracksScrollPageDown, kTracksScrollThumb}) {
    ScrollTracksBars(code, 5);
    EXPECT_EQ(gWindows.GetTracksScrollValue(), scrolled) << code;
    EXPECT_EQ(gTracksFirstTick, firstTick) << code;
  }
  gCurrentSection = shown;
}

TEST_F(TracksWindowTest, RowsFallingBelow15RebuildTheSummaries) {
  static int32_t rebuilds = 0;
  const auto saved = gWindows.RebuildAllTrackSummaries;
  gWindows.RebuildAllTrackSummaries = [] { ++rebuilds; };
  rebuilds = 0;
  gTrackRowHeightSetting = 16;
  SetTrackRowHeight(15);
  EXPECT_EQ(rebuilds, 0);
  SetTrackRowHeight(14);
  EXPECT_EQ(rebuilds, 1);
  SetTrackRowHeight(12);
  EXPECT_EQ(rebuilds, 1) << "already small";
  gWindows.RebuildAllTrackSummaries = saved;
}

// The Bank, Pgm and InpSel cells of the first row, one case at a time: the
// program-name list's name or its abbreviation by the cell's width, else the
// bank number or the empty mark; the program's name from the list, the
// playing plug-in's program, else the number; an audio track's input as its
// driver names the pair, the master-direct input, and a MIDI track's port.
TEST_F(TracksWindowTest, BankProgramAndInputCellsNameWhatTheTrackUses) {
  // Wide columns: Bank and Pgm 100 pixels, InpSel 200; the layout's own
  // Bank column is 40 wide.
  constexpr int16_t kWide[12] = {160, 300, 400, 500, 520, 540, 560, 760, 780, 800, 900, 0};
  constexpr uint8_t kPort = 3;
  NamedInputDriver driver(kDeviceTypeWinAudio, 4);
  for (int32_t n = 0; n < 3; ++n) {
    Track* t = Numbered(n);
    t->deviceType = kDeviceTypeRewire;
    t->outputPort = kPort;
    t->channel = 0;
    t->program = 0x80;
  }
  gProgramDestinationType = kDeviceTypeRewire;
  gProgramDestinationPort = kPort;
  auto addList = [](const std::string& name, const std::string& abbreviation, std::vector<std::string> names) {
    int32_t index = -1;
    EXPECT_FALSE(AddProgramNameEntry(0xFFFF, &index, P(name).data()));
    ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[index];
    entry.abbreviation[0] = uint8_t(abbreviation.size());
    std::memcpy(entry.abbreviation + 1, abbreviation.data(), abbreviation.size());
    TbHandleDispose(entry.names);
    entry.names = StringListOf(names);
    return entry.listId;
  };
  const uint16_t pianos = addList("Grand Pianos", "GPno", {"Concert", "Upright"});
  const uint16_t strings = addList("Orchestral Strings", "", {});

  // The plug-in: tp_gain in track 2's rack, on a soft-synth port, at its
  // second program.
  WireSynthPorts();
  WirePluginHost();
  const auto savedRate = gAudioEngine.AudioDeviceSampleRate;
  gAudioEngine.AudioDeviceSampleRate = [] { return 48000.0f; };
  const std::string path = TestBinaryDir() + "/tp_gain.so";
  ASSERT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, CStringToPascal("tp_gain.so"), path.c_str(), 0, 0.0),
            noErr);
  SelectTrackNumber(2);
  int32_t index = 0, assignment = 0;
  const Handle rack = GetTargetChainForInsert(kInsertTargetTrack, -1, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, rack, gPluginCount - 1, -1, kNotUndoable),
            noErr);
  int32_t synthPort = -1;
  ASSERT_EQ(AssignSynthPort(rack, &synthPort, -1), noErr);
  SetProgram(ChannelRackHead(rack), 1);
  const std::string secondProgram = "Half";  // the plug-in's program 1

  // Which of the list's names fits the 40-pixel Bank cell (its text inset
  // 2, a pixel kept at the right).
  TbPortCurrentSet(record_.port);
  UseListFont();
  const int16_t narrowRoom = int16_t(kEdges[2] - kEdges[1] - 3);
  const std::string narrowPianos = TbTextWidth(P("Grand Pianos").data()) <= narrowRoom ? "Grand Pianos" : "GPno";
  ASSERT_LE(TbTextWidth(P("GPno").data()), narrowRoom);
  ASSERT_GT(TbTextWidth(P("Orchestral Strings").data()), narrowRoom);

  struct Case {
    const char* name;
    bool wide;
    int16_t column;
    std::function<void(Track*)> setUp;
    std::string shown;  // "" nothing drawn
  };
  const Case cases[] = {
      {"the list's name where it fits", true, kTrackColumnBank, [&](Track* t) { t->programNamesCode = pianos; },
       "Grand Pianos"},
      {"the abbreviation where the name does not", false, kTrackColumnBank,
       [&](Track* t) { t->programNamesCode = pianos; }, narrowPianos},
      {"the bank number when neither fits", false, kTrackColumnBank,
       [&](Track* t) {
         t->programNamesCode = strings;
         t->bankNumber = 7;
       },
       "7"},
      {"the bank number without a list", true, kTrackColumnBank, [](Track* t) { t->bankNumber = 12; }, "12"},
      {"the empty mark for no bank", true, kTrackColumnBank, [](Track* t) { t->bankNumber = -1; }, "-"},
      {"the program's name from the list", true, kTrackColumnProgram,
       [&](Track* t) {
         t->programNamesCode = pianos;
         t->program = 1;
       },
       "Upright"},
      {"the number where the list names none", true, kTrackColumnProgram,
       [&](Track* t) {
         t->programNamesCode = strings;
         t->program = 4;
       },
       "4"},
      {"the plug-in's current program", true, kTrackColumnProgram,
       [&](Track* t) {
         t->deviceType = kDeviceTypeSoftSynth;
         t->outputPort = uint8_t(synthPort);
       },
       secondProgram},
      {"nothing without a program", true, kTrackColumnProgram, [](Track*) {}, ""},
      {"the record channels", true, kTrackColumnInput,
       [](Track* t) {
         t->kind = kTrackKindAudio;
         t->stateFlags = uint8_t(kTrackInputBoth << kTrackInputChoiceShift);
       },
       "L+R"},
      {"a pair by the driver's name", true, kTrackColumnInput,
       [](Track* t) {
         t->kind = kTrackKindAudio;
         t->stateFlags = uint8_t(kTrackInputRight << kTrackInputChoiceShift);
         t->inputPairPlus1 = 2;
       },
       NamedInputDriver::PairName(2) + " R"},
      {"the output master", true, kTrackColumnInput,
       [](Track* t) {
         t->kind = kTrackKindAudio;
         t->stateFlags = uint8_t(kTrackStateRecordsMix | kTrackInputLeft << kTrackInputChoiceShift);
       },
       "Output Master Direct L"},
      {"an audio track without an audio input shows its MIDI input", true, kTrackColumnInput,
       [](Track* t) {
         t->kind = kTrackKindAudio;
         t->stateFlags = uint8_t(kTrackInputNone << kTrackInputChoiceShift);
       },
       "All"},
      {"a MIDI track's port", true, kTrackColumnInput,
       [](Track* t) {
         t->inputPortName[0] = 4;
         std::memcpy(t->inputPortName + 1, "Keys", 4);
       },
       "[Keys]"},
  };
  for (const Case& c : cases) {
    Track* t = Numbered(0);
    t->programNamesCode = 0;
    t->bankNumber = -1;
    t->program = 0x80;
    t->kind = 0;
    t->stateFlags = 0;
    t->inputPairPlus1 = 0;
    t->inputPortName[0] = 0;
    t->deviceType = kDeviceTypeRewire;
    t->outputPort = kPort;
    c.setUp(t);
    const int16_t* edges = c.wide ? kWide : kEdges;
    std::memcpy(gCurrentSection->listColumns, edges, sizeof kEdges);
    LoadTracksColumnEdges();
    std::vector<std::string> shown;
    for (const DrawTextRecord& r : Draw())
      if (r.rect.left >= edges[c.column] && r.rect.right <= edges[c.column + 1] && r.rect.top >= RowTop(0) &&
          r.rect.bottom <= RowTop(1) + 1)
        shown.push_back(r.text);
    EXPECT_EQ(shown, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown}) << c.name;
  }
  gAudioEngine.AudioDeviceSampleRate = savedRate;
  FreeProgramNameList(&gProgramNameList, true);
}

}  // namespace
