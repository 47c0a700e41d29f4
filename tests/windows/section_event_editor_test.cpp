// The Section Event Editor on a real window of the headless window layer,
// over a 4/4 song at 384 clocks a quarter and 120.0 BPM whose conductor
// list holds a tempo, a time signature, a key signature and a master
// volume: rows as the list formats them, values typed in place each one
// undo step, the tempo map following a typed tempo, a denominator taken
// down to a power of two, a tempo moved onto another replacing it, a key's
// mode toggled, insertions landing after the section's defaults, and the
// header's defaults clicked and typed.
#include "editors/section_event_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/edit_commands.h"
#include "core/ui_hooks.h"
#include "editors/editor_views.h"
#include "editors/wiring.h"
#include "editors/event_list_rows.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "core/key_signatures.h"
#include "model/document_header.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "audiofiles/wiring.h"
#include "model/audiofiles_hooks.h"
#include "model/menu_switches.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "model/undo_exchange.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_messages.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/layout_sizes.h"
#include "ui/numeric_entry.h"

namespace {

constexpr int32_t kBeat = 384, kBar = 4 * kBeat;
constexpr int32_t kRowHeight = 16;
constexpr int32_t kSubframesPerSecond = 30 * 80;

int32_t TickOfBar(int32_t bar) { return 1 + (bar - 1) * kBar; }
// From bar 3 on the song counts 3/4.
int32_t TickOfBarIn34(int32_t bar) { return TickOfBar(3) + (bar - 3) * 3 * kBeat; }
std::string Text(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

struct Row {
  std::string bar, label, value1, value2;
  bool operator==(const Row& o) const {
    return bar == o.bar && label == o.label && value1 == o.value1 && value2 == o.value2;
  }
};
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.bar << " " << r.label << " " << r.value1 << " " << r.value2 << "}";
}

class SectionEventEditorTest : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("section_event_editor"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(1));
    gCurrentSection->sectionLength = 100000;
    gListRowHeight = kRowHeight;
    gDocHeader.eventListDisplay = 0;
    Put(kConductorTempo, TickOfBar(2), 900);
    ConductorEvent meter{};
    meter.type = kConductorTimeSignature;
    meter.flags = 3;
    meter.value = kBeat;
    meter.clocksPerBar = 3 * kBeat;
    ASSERT_EQ(PutConductorEvent(TickOfBar(3), &meter), noErr);
    Put(kConductorKeySignature, TickOfBarIn34(4), 1);  // G major
    Put(kConductorMasterVolume, TickOfBarIn34(5), 100);
    OpenListWindow("Section Event Editor", kKindSectionEventEditor, 480, 200, &gSectionEventEditorWindow);
    gNumericEntry = NumericEntryState{};
  }
  void TearDown() override {
    gNumericEntry = NumericEntryState{};
    SongWindowFixture::TearDown();
  }
  static void Put(uint8_t type, int32_t tick, uint16_t value) {
    ConductorEvent e{};
    e.type = type;
    e.value = value;
    ASSERT_EQ(PutConductorEvent(tick, &e), noErr);
  }
  static std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (int32_t row = 0; row < CountConductorRows(); ++row) {
      EventRowCells cells;
      FormatConductorRow(ConductorRowEvent(row), &cells);
      rows.push_back({Text(cells.text[kColumnBar]), Text(cells.text[kColumnLabel]), Text(cells.text[kColumnValue1]),
                      Text(cells.text[kColumnValue2])});
    }
    return rows;
  }
  static void Type(int32_t row, int16_t column, const std::string& text) {
    ASSERT_TRUE(BeginConductorFieldEdit(row, column));
    for (char c : text) NumericEntryKey(uint8_t(c));
    NumericEntryKey(kCharReturn);
    ASSERT_FALSE(IsConductorEditOpen());
  }
};

const std::string kTempoLabel = "Tempo\xC2\xA0\xC2\xA0\xC2\xA0";
const std::string kMeterLabel = "Time Sig.";
const std::string kKeyLabel = "Key\xC2\xA0Sig.\xC2\xA0\xC2\xA0";
const std::string kVolumeLabel = "M. Vol.";

TEST_F(SectionEventEditorTest, RowsShowEachTypeAndEditsAreUndoSteps) {
  const std::vector<Row> opening = {{"2", kTempoLabel, "90.0", ""},
                                    {"3", kMeterLabel, "3", "4"},
                                    {"4", kKeyLabel, "G", "Major"},
                                    {"5", kVolumeLabel, "100", ""}};
  ASSERT_EQ(Rows(), opening);
  const std::vector<std::string> drawn = DrawnBy(PaintSectionEventEditor);
  for (const std::string& text : {kTempoLabel, kMeterLabel, std::string("90.0"), std::string("Data Value")})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text;

  struct Case {
    const char* what;
    int32_t row;
    int16_t column;
    std::string typed;
    Row expected;
  };
  const std::vector<Case> cases = {
      {"tempo", 0, kColumnValue1, "150.0", {"2", kTempoLabel, "150.0", ""}},
      {"tempo below its range", 0, kColumnValue1, "5.0", {"2", kTempoLabel, "12.0", ""}},
      {"numerator", 1, kColumnValue1, "7", {"3", kMeterLabel, "7", "4"}},
      {"a denominator of 12 is stored as 8", 1, kColumnValue2, "12", {"3", kMeterLabel, "3", "8"}},
      {"master volume", 3, kColumnValue1, "64", {"5", kVolumeLabel, "64", ""}},
      {"key typed as a note name", 2, kColumnValue1, "Eb", {"4", kKeyLabel, "Eb", "Major"}},
      {"key typed as a number", 2, kColumnValue1, "62", {"4", kKeyLabel, "D", "Major"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Type(c.row, c.column, c.typed);
    // Another meter numbers the later bars anew: the edited row is compared.
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), opening.size());
    EXPECT_EQ(rows[size_t(c.row)], c.expected);
    UndoLastStep();
    EXPECT_EQ(Rows(), opening);
  }
  // The meter of 3/8 counts 192 clocks a beat.
  Type(1, kColumnValue2, "8");
  const ConductorEvent meter = *ConductorRowEvent(1);
  EXPECT_EQ(int32_t(meter.value), kBeat / 2);
  EXPECT_EQ(int32_t(meter.clocksPerBar), 3 * kBeat / 2);
  UndoLastStep();
  // A press on the mode toggles it.
  ASSERT_TRUE(BeginConductorFieldEdit(2, kColumnValue2));
  EXPECT_EQ(Rows()[2], (Row{"4", kKeyLabel, "G", "Minor"}));
}

TEST_F(SectionEventEditorTest, TheTempoMapFollowsATypedTempo) {
  const int32_t tempoTick = TickOfBar(2), probe = TickOfBar(3);
  // Subframes from tick 1: a bar at 120.0 then a bar at the new tempo.
  auto expected = [&](double bpm) {
    const double ticksPerSecond120 = 120.0 * kBeat / 60.0, ticksPerSecond = bpm * kBeat / 60.0;
    return (tempoTick - 1) / ticksPerSecond120 * kSubframesPerSecond + (probe - tempoTick) / ticksPerSecond * kSubframesPerSecond;
  };
  EXPECT_NEAR(TicksToSubframes(probe), expected(90.0), 1.0);
  Type(0, kColumnValue1, "60.0");
  EXPECT_NEAR(TicksToSubframes(probe), expected(60.0), 1.0);
  UndoLastStep();
  EXPECT_NEAR(TicksToSubframes(probe), expected(90.0), 1.0);
}

TEST_F(SectionEventEditorTest, MovesAndInsertions) {
  // A second tempo at bar 7, moved onto the first's bar, replaces it.
  Put(kConductorTempo, TickOfBarIn34(7), 1400);
  ASSERT_EQ(CountConductorRows(), 5);
  Type(4, kColumnBar, "2");
  ASSERT_EQ(CountConductorRows(), 4);
  EXPECT_EQ(Rows()[0], (Row{"2", kTempoLabel, "140.0", ""}));
  UndoLastStep();
  EXPECT_EQ(CountConductorRows(), 5);

  // With the range at tick 1 an insertion lands at tick 2, selected.
  gSelectionStartTick = 1;
  InsertConductorEventOfType(kConductorTempo);
  ASSERT_EQ(CountConductorRows(), 6);
  const ConductorEvent inserted = *ConductorRowEvent(0);
  EXPECT_EQ(int32_t(inserted.time), 2);
  EXPECT_EQ(int32_t(inserted.value), 1100);
  EXPECT_NE(inserted.flags & kConductorMarkBit, 0);
  SetRangeToSelectedConductorEvents();
  EXPECT_EQ(gSelectionStartTick, 2);
  EXPECT_EQ(gSelectionEndTick, 3);
  UndoLastStep();
  EXPECT_EQ(CountConductorRows(), 5);
}

// A tempo inserted in the editor with "Regions Tie To Tempo" on: an audio
// region on beat 3 starts on beat 3 of the new tempo map (tick 1 at
// 120.0, the rest of bar 1 at the inserted 110.0).
TEST_F(SectionEventEditorTest, AnInsertedTempoMovesTiedRegionsOntoTheirBeat) {
  const AudioFilesHooks savedHooks = gAudioFilesHooks;
  WireAudioFiles();
  const uint8_t savedTie = gSettingsBlock[kSettingTempoTie];
  gSettingsBlock[kSettingTempoTie] = 0x01;
  const uint16_t file = EnterTestAudioEntry(kNoNativeFile);
  AudioFileEntryAt(file)->frames = 1000;
  constexpr float kRate = 44100.0f;
  const int32_t beat3 = 1 + 2 * kBeat;
  const uint64_t before = uint64_t(2 * 0.5 * kRate);  // two beats at 120.0
  gCurrentTrack->kind = kTrackKindAudio;
  gCurrentTrack->audioData =
      NewTestAudioData(NewTestRegionTable({{0, 0, before, true}, {file, 0, 1000, false}}, 1, 16, kRate),
                       FourCC("twos"), 1, 16, kRate);

  gSelectionStartTick = 1;
  InsertConductorEventOfType(kConductorTempo);
  ASSERT_EQ(int32_t(ConductorRowEvent(0)->value), 1100);

  const double seconds = 1.0 / (2 * kBeat) + double(beat3 - 2) * 60.0 / (110.0 * kBeat);
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(AudioChannelDataOf(gCurrentTrack->audioData)->regions));
  EXPECT_NE(regions[0].flags & kRegionGap, 0);
  EXPECT_NEAR(double(regions[0].length), seconds * kRate, 1.0);
  EXPECT_EQ(regions[1].length, 1000u);

  AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
  TbHandleDispose(channel->regions);
  TbHandleDispose(gCurrentTrack->audioData);
  gCurrentTrack->audioData = 0;
  ReleaseTestAudioFiles();
  gSettingsBlock[kSettingTempoTie] = savedTie;
  gAudioFilesHooks = savedHooks;
}

// Edit > Clear with the editor in front deletes its selected events as one
// undo step, but an event of tick 1 (the section's start), and the tempo
// map loses a cleared tempo.
TEST_F(SectionEventEditorTest, ClearDeletesTheSelectedEventsButTheSectionsStart) {
  WireEditors();
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  gUserInterface.GetFrontWindowKind = [] { return int16_t(kKindSectionEventEditor); };
  constexpr int16_t kEditClearItem = 8;
  Put(kConductorKeySignature, 1, 2);  // D major from the start
  const std::vector<Row> opening = Rows();
  ASSERT_EQ(opening.size(), 5u);
  ASSERT_EQ(ConductorRowEvent(1)->type, kConductorTempo);
  for (int32_t row : {0, 1, 4}) ConductorRowEvent(row)->flags |= kConductorMarkBit;
  const int32_t probe = TickOfBar(3);
  ASSERT_EQ(DoEditMenuCommand(kEditClearItem), noErr);
  EXPECT_EQ(Rows(), (std::vector<Row>{opening[0], opening[2], opening[3]}));
  EXPECT_EQ(int32_t(ConductorRowEvent(0)->time), 1);
  // 120.0 BPM throughout now.
  EXPECT_NEAR(TicksToSubframes(probe), (probe - 1) / (120.0 * kBeat / 60.0) * kSubframesPerSecond, 1.0);
  UndoLastStep();
  EXPECT_EQ(Rows(), opening);
  // Nothing selected, nothing goes.
  for (int32_t row = 0; row < CountConductorRows(); ++row) ConductorRowEvent(row)->flags &= uint8_t(~kConductorMarkBit);
  ASSERT_EQ(DoEditMenuCommand(kEditClearItem), noErr);
  EXPECT_EQ(Rows(), opening);
  gUserInterface.GetFrontWindowKind = savedFront;
}

// A click on a header box types the section's default there: numerator,
// denominator (down to a power of two), tempo and key (as a note name); a
// click on the mode toggles it. Each is one undo step; Escape keeps all.
TEST_F(SectionEventEditorTest, TheHeaderDefaultsAreClickedAndTyped) {
  struct Defaults {
    int32_t beats, clocksPerBeat, tempo;
    uint8_t key;
    bool operator==(const Defaults& o) const {
      return beats == o.beats && clocksPerBeat == o.clocksPerBeat && tempo == o.tempo && key == o.key;
    }
  };
  auto defaults = [] {
    ConductorState state{};
    InitMeterFromSection(gCurrentSection, &state);
    return Defaults{state.beatsPerBar, state.clocksPerBeat, gCurrentSection->defaultTempo, gCurrentSection->defaultKey};
  };
  const Defaults opening = defaults();
  ASSERT_EQ(opening.beats, 4);
  ASSERT_EQ(opening.clocksPerBeat, kBeat);
  constexpr uint8_t kMinor = 0x80;
  struct Case {
    const char* what;
    SectionHeaderBox box;
    std::string typed;
    uint8_t ending;
    Defaults expected;
  };
  const uint8_t eFlat = KeySignatureFromPitchClass(3);
  const std::vector<Case> cases = {
      {"numerator", kHeaderNumerator, "5", kCharReturn, {5, kBeat, opening.tempo, opening.key}},
      {"denominator 12 taken down to 8", kHeaderDenominator, "12", kCharReturn, {4, kBeat / 2, opening.tempo, opening.key}},
      {"tempo", kHeaderTempo, "100.0", kCharReturn, {4, kBeat, 1000, opening.key}},
      {"key as a note name", kHeaderKey, "Eb", kCharReturn, {4, kBeat, opening.tempo, eFlat}},
      {"escape", kHeaderNumerator, "7", kCharEscape, opening},
      {"mode toggled", kHeaderMode, "", 0, {4, kBeat, opening.tempo, uint8_t(opening.key | kMinor)}},
  };
  uint32_t when = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rect box{};
    GetSectionHeaderBox(c.box, &box);
    PlacePress(box.left + 2, box.top + 2, 0, when += 1000);
    ClickSectionEventEditor();
    for (char ch : c.typed) NumericEntryKey(uint8_t(ch));
    if (c.ending != 0) NumericEntryKey(c.ending);
    EXPECT_EQ(gNumericEntry.flags, 0u);
    EXPECT_EQ(defaults(), c.expected);
    if (c.expected == opening) continue;
    UndoLastStep();
    EXPECT_EQ(defaults(), opening);
  }
  // The tempo map follows the default tempo: the first bar at 100.0.
  Rect tempoBox{};
  GetSectionHeaderBox(kHeaderTempo, &tempoBox);
  PlacePress(tempoBox.left + 2, tempoBox.top + 2, 0, when += 1000);
  ClickSectionEventEditor();
  for (char ch : std::string("100.0")) NumericEntryKey(uint8_t(ch));
  NumericEntryKey(kCharReturn);
  EXPECT_NEAR(TicksToSubframes(TickOfBar(2)), (TickOfBar(2) - 1) / (100.0 * kBeat / 60.0) * kSubframesPerSecond, 1.0);
  // The boxes lie side by side in the header, above the rows.
  Rect previous{};
  for (int16_t b = kHeaderNumerator; b <= kHeaderInsert; ++b) {
    Rect r{};
    GetSectionHeaderBox(SectionHeaderBox(b), &r);
    EXPECT_GT(r.right, r.left);
    if (b > kHeaderNumerator) EXPECT_GT(r.left, previous.right);
    previous = r;
  }
}

}  // namespace

// The selection column: a press selects the row alone (command toggles it,
// keeping the others) and a drag carries that choice over the rows it
// enters; the song position goes to the earliest row touched and the edit
// range spans the selected events. The second press of a double click
// toggles nothing (it opens the Graphic Editor at the row's lane).
TEST_F(SectionEventEditorTest, ADragInTheSelectionColumnSelectsOrDeselectsTheRowsPassed) {
  constexpr uint32_t kMoveMs = 50;
  auto cellOf = [](int32_t row) {
    Rect cell{};
    EXPECT_TRUE(ConductorCellRect(row, kColumnMark, &cell));
    return cell;
  };
  auto drag = [&](int32_t from, int32_t to, uint16_t modifiers) {
    const Rect first = cellOf(from);
    const int32_t x = first.left + 1;
    uint32_t at = TimeMilliseconds() + 10;
    POINT s = Screen(x, first.top + 2);
    WinScriptMouseMove(at, s.x, s.y);
    WinScriptButton(at, WinButton::kLeft, true);
    // The loop reads the button, then the pointer, each reading taking the
    // next scripted input: the pointer rests on each row for both.
    const int32_t step = to > from ? 1 : -1;
    for (int32_t row = from + step; from != to; row += step) {
      at += kMoveMs;
      s = Screen(x, cellOf(row).top + 2);
      WinScriptMouseMove(at, s.x, s.y);
      WinScriptMouseMove(at + 1, s.x, s.y);
      if (row == to) break;
    }
    WinScriptButton(at + kMoveMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    PlacePress(x, first.top + 2, modifiers, at);
    ClickSectionEventEditor();
  };
  auto selectedRows = [] {
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < CountConductorRows(); ++row)
      if ((ConductorRowEvent(row)->flags & kConductorMarkBit) != 0) rows.push_back(row);
    return rows;
  };
  auto timeOf = [](int32_t row) { return int32_t(ConductorRowEvent(row)->time); };
  ASSERT_EQ(selectedRows(), std::vector<int32_t>{});
  ASSERT_NO_FATAL_FAILURE(drag(0, 2, 0));
  EXPECT_EQ(selectedRows(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(gSongPosition.tick, timeOf(0));
  EXPECT_EQ(gSelectionStartTick, timeOf(0));
  EXPECT_EQ(gSelectionEndTick, timeOf(2) + 1);
  // Command from a selected row: the drag deselects.
  ASSERT_NO_FATAL_FAILURE(drag(1, 0, kModifierCommand));
  EXPECT_EQ(selectedRows(), (std::vector<int32_t>{2}));
  EXPECT_EQ(gSongPosition.tick, timeOf(0));
  EXPECT_EQ(gSelectionStartTick, timeOf(2));
  EXPECT_EQ(gSelectionEndTick, timeOf(2) + 1);
  // A plain press without a drag: the row alone.
  ASSERT_NO_FATAL_FAILURE(drag(3, 3, 0));
  EXPECT_EQ(selectedRows(), (std::vector<int32_t>{3}));

  // Two command-presses on a row: toggled back when far apart, kept when
  // they make a double click.
  const uint32_t doubleClick = GetDoubleClickTime();
  uint32_t when = 100000;
  for (const uint32_t gap : {doubleClick + 1, 1u}) {
    SCOPED_TRACE(gap);
    when += 10 * doubleClick;
    for (int press = 0; press < 2; ++press, when += gap) {
      const Rect cell = cellOf(1);
      PlacePress(cell.left + 1, cell.top + 2, kModifierCommand, when);
      ClickSectionEventEditor();
    }
    EXPECT_EQ(selectedRows(), gap == 1u ? (std::vector<int32_t>{1, 3}) : (std::vector<int32_t>{3}));
    ConductorRowEvent(1)->flags &= uint8_t(~kConductorMarkBit);
  }
}

// While the current section plays, the play arrow marks the row of the
// conductor event in force at the song tick (none before the first); with
// following on the list scrolls that row into view unless a value is being
// typed; another section playing, or the play stopping, takes it away.
TEST_F(SectionEventEditorTest, ThePlayArrowMarksTheEventInForce) {
  // Enough master volumes after the opening four that the list scrolls.
  for (int32_t i = 0; i < 12; ++i) Put(kConductorMasterVolume, TickOfBarIn34(6 + i), uint16_t(10 + i));
  DrawnBy(PaintSectionEventEditor);
  std::vector<int32_t> times;
  for (int32_t row = 0; row < CountConductorRows(); ++row) times.push_back(int32_t(ConductorRowEvent(row)->time));
  const int32_t rows = int32_t(times.size());
  Rect cell{};
  int32_t visible = 0;
  while (ConductorCellRect(visible, kColumnMark, &cell)) ++visible;
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, rows);
  auto rowAt = [&](int32_t tick) {
    return int32_t(std::count_if(times.begin(), times.end(), [&](int32_t t) { return t <= tick; })) - 1;
  };
  auto firstRow = [] {
    Rect r{};
    int32_t row = 0;
    while (!ConductorCellRect(row, kColumnMark, &r)) ++row;
    return row;
  };
  const uint8_t savedFollow = gFollowPlayback;
  gFollowPlayback = kFollowFront;
  const Handle savedPlay = gPlaySectionHandle;
  gPlaySectionHandle = gCurrentSectionHandle;
  std::vector<int32_t> ticks = {1};
  for (int32_t t : times) ticks.insert(ticks.end(), {t - 1, t, t + 1});
  ticks.push_back(times.back() + kBar);
  ticks.push_back(1);
  int32_t first = 0, marked = -1;
  ASSERT_EQ(SectionEventListPlayRow(), -1);
  for (int32_t tick : ticks) {
    gTickCount.store(tick);
    const int32_t row = rowAt(tick);
    const bool outOfView = row >= 0 && (row < first || row >= first + visible);
    if (outOfView) first = row < first ? row : row - visible + 1;
    EXPECT_EQ(FollowSectionEventListPlayPosition(), outOfView || row != marked) << tick;
    marked = row;
    EXPECT_EQ(SectionEventListPlayRow(), row) << tick;
    EXPECT_EQ(firstRow(), first) << tick;
  }
  // Following off: the arrow moves, the list stays; a value being typed
  // keeps the list too.
  gFollowPlayback = 0;
  gTickCount.store(times.back());
  EXPECT_TRUE(FollowSectionEventListPlayPosition());
  EXPECT_EQ(SectionEventListPlayRow(), rows - 1);
  EXPECT_EQ(firstRow(), first);
  gFollowPlayback = kFollowFront;
  ASSERT_TRUE(BeginConductorFieldEdit(first, kColumnValue1));
  gTickCount.store(1);
  FollowSectionEventListPlayPosition();
  EXPECT_EQ(SectionEventListPlayRow(), -1);
  gTickCount.store(times.back());
  FollowSectionEventListPlayPosition();
  EXPECT_EQ(firstRow(), first);
  NumericEntryKey(kCharEscape);
  // Another section playing: no arrow.
  gPlaySectionHandle = 0;
  EXPECT_TRUE(FollowSectionEventListPlayPosition());
  EXPECT_EQ(SectionEventListPlayRow(), -1);
  // Taken away when the play stops.
  gPlaySectionHandle = gCurrentSectionHandle;
  EXPECT_TRUE(FollowSectionEventListPlayPosition());
  ClearSectionEventListPlayArrow();
  EXPECT_EQ(SectionEventListPlayRow(), -1);
  gPlaySectionHandle = savedPlay;
  gFollowPlayback = savedFollow;
  gTickCount.store(0);
}

// Sent behind, the value being typed is written back as one undo step.
TEST_F(SectionEventEditorTest, DeactivationWritesTheValueTyped) {
  const std::vector<Row> opening = Rows();
  ASSERT_TRUE(BeginConductorFieldEdit(3, kColumnValue1));
  for (char c : std::string("64")) NumericEntryKey(uint8_t(c));
  DeactivateSectionEventEditor();
  EXPECT_FALSE(IsConductorEditOpen());
  std::vector<Row> expected = opening;
  expected[3].value1 = "64";
  EXPECT_EQ(Rows(), expected);
  UndoLastStep();
  EXPECT_EQ(Rows(), opening);
}

// A press on a value dragged up or down steps it within its field before it
// takes typing; Return writes the row back as one undo step.
TEST_F(SectionEventEditorTest, AValueDraggedUpOrDownStepsIt) {
  auto dragField = [this](int32_t row, int16_t column, int16_t dy, int32_t moves) {
    Rect cell{};
    ASSERT_TRUE(ConductorCellRect(row, column, &cell));
    PlaceCellDrag(cell, dy, moves);
    ClickSectionEventEditor();
    ASSERT_TRUE(IsConductorEditOpen());
  };
  struct Case {
    const char* what;
    int32_t row;
    int16_t column;
    int16_t dy;
    int32_t moves;
    int direction;
    int32_t last;  // -1: any
  };
  const Case cases[] = {
      {"tempo down", 0, kColumnValue1, 10, 3, -1, -1},
      {"master volume up", 3, kColumnValue1, -10, 3, 1, -1},
      {"master volume held at 127", 3, kColumnValue1, -10, 120, 1, 127},
  };
  const std::vector<Row> opening = Rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t was = ConductorRowEvent(c.row)->value;
    ASSERT_NO_FATAL_FAILURE(dragField(c.row, c.column, c.dy, c.moves));
    EXPECT_EQ(Rows(), opening);
    NumericEntryKey(kCharReturn);
    EXPECT_FALSE(IsConductorEditOpen());
    const int32_t now = ConductorRowEvent(c.row)->value;
    EXPECT_TRUE(c.direction > 0 ? now > was : now < was) << now;
    if (c.last >= 0) EXPECT_EQ(now, c.last);
    UndoLastStep();
    EXPECT_EQ(Rows(), opening);
    WinInputReset();
    DrainMessages();
  }
}
