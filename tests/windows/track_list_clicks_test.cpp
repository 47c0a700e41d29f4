// Presses in the Tracks window's list on a real window of the headless
// window layer, through the window's click entry: the solo, mute, record
// and loop buttons with the lamps drawn afterwards, the outputs, input
// and quantize popups, the context menu's rename and arpeggiator, the value
// drag stepping by the mouse's moves within its range, column dividers
// dragged in the header and the widths they give, the arrow keys' track
// steps, the rename in place with Tab going on to the next track and
// Escape leaving the name; the buttons' flags survive a save and a reopen.
// The status cell and the track-choice buttons lead into the current
// track's subsections and back; a reference given by index needs no popup.
#include "windows/track_list_clicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editors/track_toggles.h"
#include "editors/value_drag.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/device_types.h"
#include "model/event_list.h"
#include "model/conductor_bars.h"
#include "model/document_header.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "platform/win/manager/menu.h"
#include "ui/numeric_entry.h"
#include "tests/docs/document_file.h"
#include "tests/windows/input_driver_fixture.h"
#include "tests/support/dialog_answers.h"
#include "tests/plugins/fake_effect.h"
#include "plugins/plugin_insert.h"
#include "plugins/synth_ports.h"
#include "tests/windows/track_rows_fixture.h"
#include "midi/input/input_queues.h"
#include "model/section_flags.h"
#include "model/subsection_refs.h"
#include "ui/toolkit/app_messages.h"
#include "windows/input_source_menu.h"
#include "windows/main_windows.h"
#include "windows/sections_window.h"
#include "windows/output_dialogs.h"
#include "windows/track_output_popup.h"
#include "ui/toolkit/app_messages.h"
#include "windows/track_context_menu.h"
#include "windows/track_list_popups.h"

namespace {

using namespace track_rows;

// A point of the header band, where the dividers are taken.
constexpr int16_t kHeaderY = kListTop / 2;

class TrackListClicks : public TrackRowsFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("track_list_program"); }
  static void TearDownTestSuite() { CloseResources(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpWindow(4));
    gTransportRequest = 0;
    gPlaying = 0;
  }
  // Three main outputs named "Synth 1" to "Synth 3".
  void MakeNamedOutputs() {
    ASSERT_NO_FATAL_FAILURE(MakeOutputs(3, 0));
    auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
    for (int32_t i = 0; i < 3; ++i) {
      const std::string name = "Synth " + std::to_string(i + 1);
      records[i].name[0] = uint8_t(name.size());
      std::memcpy(records[i].name + 1, name.data(), name.size());
    }
  }
};

// Edges from widths by the rule: running sums from 0, a negative width as
// 0, a column past the right edge 50 pixels wide, the last edge the
// window's right edge.
std::vector<int16_t> EdgesOf(const std::vector<int16_t>& widths, int16_t right) {
  std::vector<int16_t> edges;
  int32_t edge = 0;
  for (size_t n = 0; n + 1 < widths.size(); ++n) {
    const int32_t w = std::max<int16_t>(widths[n], 0);
    edge += edge + w > right ? 50 : w;
    edges.push_back(int16_t(edge));
  }
  edges.push_back(right);
  return edges;
}

std::vector<int16_t> LayoutEdges() {
  return std::vector<int16_t>(gTracksLayout.edges, gTracksLayout.edges + kEdgeWindowRight + 1);
}

std::vector<int16_t> WidthsOf(const int16_t* edges) {
  std::vector<int16_t> widths{edges[0]};
  for (int32_t n = 1; n < kTracksColumnWidthCount; ++n) widths.push_back(int16_t(edges[n] - edges[n - 1]));
  return widths;
}

TEST_F(TrackListClicks, TheRecordButtonArmsOneTrackUnlessShiftKeepsTheOthers) {
  SetCurrentTrackIndex(1);
  SelectTrackNumber(1);
  ToggleTrackRecordArm(false, true);
  EXPECT_NE(TrackAt(1)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(gCurrentSection->recordTrack, 1);
  EXPECT_EQ(gCurrentSection->hasRecordTrack, 1);
  ASSERT_TRUE(CanUndo());
  EXPECT_EQ(GetCurrentUndoRecord()->kind, 57);  // "Record Enable"

  SelectTrackNumber(2);
  ToggleTrackRecordArm(false, true);  // the other track is disarmed
  EXPECT_EQ(TrackAt(1)->stateFlags & kTrackStateArmed, 0);
  EXPECT_NE(TrackAt(2)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(gCurrentSection->recordTrack, 2);

  SelectTrackNumber(3);
  ToggleTrackRecordArm(true, true);  // Shift keeps track 2 armed
  EXPECT_NE(TrackAt(2)->stateFlags & kTrackStateArmed, 0);
  EXPECT_NE(TrackAt(3)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(gCurrentSection->recordTrack, 3);
  EXPECT_EQ(gCurrentSection->hasRecordTrack, 2);

  ToggleTrackRecordArm(false, true);  // off: the other armed track records
  EXPECT_EQ(TrackAt(3)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(gCurrentSection->recordTrack, 2);
  EXPECT_EQ(gCurrentSection->hasRecordTrack, 1);

  UndoLastStep();
  EXPECT_NE(TrackAt(3)->stateFlags & kTrackStateArmed, 0);

  // While the song plays the button does nothing.
  gPlaying = 1;
  SelectTrackNumber(0);
  ToggleTrackRecordArm(false, true);
  gPlaying = 0;
  EXPECT_EQ(TrackAt(0)->stateFlags & kTrackStateArmed, 0);
}

TEST_F(TrackListClicks, TheLoopButtonFlipsTheTrackAndMarksTheSectionChanged) {
  SelectTrackNumber(2);
  ToggleTrackLoop();
  EXPECT_NE(TrackAt(2)->playFlags & kTrackLoops, 0);
  EXPECT_EQ(TrackAt(1)->playFlags & kTrackLoops, 0);
  ToggleTrackLoop();
  EXPECT_EQ(TrackAt(2)->playFlags & kTrackLoops, 0);
}

std::vector<float> gDragValues;
void NoteDragValue(float value) { gDragValues.push_back(value); }

TEST_F(TrackListClicks, AValueDragStepsByTheMovesAndStaysInItsRange) {
  TbPortCurrentSet(record_.port);
  const Rect control{100, 200, 112, 240};  // 12 high: the centre at 106
  const int16_t cx = 220, cy = 106;
  // Each drag moves the mouse to the same distance from the centre again and
  // again; the cursor goes back to the centre after each step, so every
  // move is a step of the size the distance gives.
  struct Case {
    const char* what;
    int16_t dy;  // from the centre, every move
    int32_t moves;
    float minimum, maximum, start;
    float step;  // of every change
    float last;  // the value at the end (beyond the range: any)
  };
  const Case cases[] = {
      {"a plain click", 0, 0, -5, 5, 1, 0, 1},
      {"up by more than 4 pixels: 2 a move", -10, 4, -48, 48, 0, 2, 99},
      {"down by 2 to 4 pixels: 1 a move", 3, 4, -48, 48, 0, -1, 99},
      {"held at the maximum", -10, 8, 0, 3, 0, 0, 3},
      {"held at the minimum", 6, 8, -127, 127, -124, 0, -127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDragValues.clear();
    const std::vector<POINT> path(size_t(c.moves), Screen(cx, int16_t(cy + c.dy)));
    ScriptDrag(Screen(cx, cy), path);
    gScratchRect = control;
    const int32_t largest = TrackHiddenCursorDrag(nullptr, c.minimum, c.maximum, c.start, NoteDragValue);
    ASSERT_FALSE(gDragValues.empty());
    EXPECT_EQ(gDragValues.front(), c.start);  // drawn once at the start
    EXPECT_EQ(largest, std::abs(c.dy));
    for (size_t i = 1; i < gDragValues.size(); ++i) {
      EXPECT_GE(gDragValues[i], c.minimum);
      EXPECT_LE(gDragValues[i], c.maximum);
      if (c.step != 0) EXPECT_EQ(gDragValues[i] - gDragValues[i - 1], c.step) << i;
    }
    if (c.step != 0) EXPECT_GE(gDragValues.size(), 2u);
    if (c.last <= c.maximum) EXPECT_EQ(gDragValues.back(), c.last);
    ForgetInput();
  }
}

TEST_F(TrackListClicks, ColumnWidthsRunFromTheLeftEdgeAndAColumnPastTheRightIsFiftyWide) {
  TbPortCurrentSet(record_.port);
  const std::vector<std::vector<int16_t>> cases = {
      {150, 90, 30, 30, 30, 30, 30, 30, 30, 40, 0},
      {150, 90, -7, 30, 0, 30, 30, 30, 30, 40, 0},  // a negative width counts as 0
      {150, 90, 500, 300, 30, 30, 30, 30, 30, 40, 0},  // past the right edge: 50 each
  };
  for (const std::vector<int16_t>& widths : cases) {
    SetTrackColumnWidths(widths.data());
    EXPECT_EQ(LayoutEdges(), EdgesOf(widths, kWidth));
  }
}

TEST_F(TrackListClicks, ADividerDraggedInTheHeaderWidensOrNarrowsItsColumn) {
  struct Case {
    const char* what;
    int16_t edge;
    std::vector<int16_t> path;  // x positions, the last where it is let go
    int16_t change;             // of the width ending at the edge (or the one before)
    int16_t changed;            // the width that changes (index)
    bool zeroFirst;             // the column ending at the edge is closed first
  };
  const int16_t e3 = kEdges[3], e4 = kEdges[4], e5 = kEdges[5];
  const Case cases[] = {
      {"wider", 3, {int16_t(e3 + 10), int16_t(e3 + 20)}, 20, 3, false},
      {"narrower", 5, {int16_t(e5 - 5), int16_t(e5 - 10)}, -10, 5, false},
      // A closed column left of the divider gives nothing: the open one
      // before it narrows.
      {"past a closed column", 5, {int16_t(e4 - 5), int16_t(e4 - 10)}, -10, 4, true},
      {"let go outside the window", 3, {int16_t(e3 + 20), int16_t(kWidth + 40)}, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(std::begin(kEdges), std::end(kEdges), gTracksLayout.edges);
    if (c.zeroFirst) {
      // Column 5 (edges 4..5) closed: the edges from 5 on move left.
      for (int32_t n = 5; n <= kEdgeBarsArea; ++n) gTracksLayout.edges[n] = int16_t(gTracksLayout.edges[n] - (e5 - e4));
    }
    std::vector<int16_t> widths = WidthsOf(gTracksLayout.edges);
    widths[size_t(c.changed)] = int16_t(widths[size_t(c.changed)] + c.change);
    const std::vector<int16_t> expected =
        c.change == 0 ? LayoutEdges() : EdgesOf(widths, kWidth);
    const int16_t grip = int16_t(gTracksLayout.edges[c.edge] - 2);
    std::vector<POINT> path;
    for (const int16_t x : c.path) path.push_back(Screen(x, kHeaderY));
    ScriptDrag(Screen(grip, kHeaderY), path);
    const int16_t moved = int16_t(c.path.back() - gTracksLayout.edges[c.edge]);
    if (c.change != 0) ASSERT_EQ(moved, c.change);
    Press(grip, kHeaderY);
    EXPECT_EQ(LayoutEdges(), expected);
    ForgetInput();
  }
}

TEST_F(TrackListClicks, ArrowKeysStepTheCurrentTrackWrappingAndShiftGrowsTheBlock) {
  SelectTrackNumber(31);
  SelectTrackByOffset(1, false);
  EXPECT_EQ(gCurrentTrackNumber, 0);
  EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, 0));
  SelectTrackByOffset(-1, false);
  EXPECT_EQ(gCurrentTrackNumber, 31);
  EXPECT_EQ(gTrackSelection.first, 31);
  EXPECT_EQ(gTrackSelection.last, 31);

  SelectTrackNumber(2);
  gTrackSelection = TrackSelection{};
  SelectTrackRange(2, 2);
  SelectTrackByOffset(1, true);
  SelectTrackByOffset(1, true);
  EXPECT_EQ(gTrackSelection.first, 2);
  EXPECT_EQ(gTrackSelection.last, 4);
  SelectTrackByOffset(-3, true);  // the current track holds its end: the other moves past it
  EXPECT_EQ(gTrackSelection.first, 1);
  EXPECT_EQ(gTrackSelection.last, 2);
  SelectTrackByOffset(-5, true);  // never below track 0
  EXPECT_EQ(gTrackSelection.first, 0);
  EXPECT_EQ(gCurrentTrackNumber, 2);
}

TEST_F(TrackListClicks, RenamingInPlaceTabsOnToTheNextTrackAndEscapeLeavesTheName) {
  TbPortCurrentSet(record_.port);
  std::memcpy(TrackAt(3)->name, "Piano", 5);
  struct Stroke {
    int32_t key;
    bool down;
  };
  std::vector<Stroke> strokes;
  auto type = [&](const std::string& letters) {
    for (const char letter : letters) {
      strokes.push_back({std::toupper(letter), true});
      strokes.push_back({std::toupper(letter), false});
    }
  };
  // Track 31 (made for the name), Tab wraps to track 0, Tab on to track 1,
  // Return ends it.
  type("bass");
  strokes.push_back({VK_TAB, true});
  strokes.push_back({VK_TAB, false});
  type("keys");
  strokes.push_back({VK_TAB, true});
  strokes.push_back({VK_TAB, false});
  type("drums");
  strokes.push_back({VK_RETURN, true});
  uint32_t at = TimeMilliseconds() + 10;
  for (const Stroke& s : strokes) WinScriptKey(at += 10, s.key, s.down, 0);
  // Track 0 plays through the first arpeggiator, which takes its name.
  ASSERT_NE(Numbered(0), nullptr);
  ASSERT_NE(Numbered(1), nullptr);
  Numbered(0)->arpeggiator = 0;
  Numbered(1)->arpeggiator = 255;
  Arpeggiator* arpeggiator = NewArpeggiator(0);
  ASSERT_NE(arpeggiator, nullptr);
  std::fill_n(arpeggiator->bytes + kArpNameAt, kArpNameBytes, 0);
  SelectTrackNumber(31);
  RenameTracksInPlace();
  ASSERT_NE(gTrackNumberMap[31], kTrackNumberUnused);
  EXPECT_EQ(Name(Numbered(31)), "bass");
  EXPECT_EQ(Name(Numbered(0)), "keys");
  EXPECT_EQ(Name(Numbered(1)), "drums");
  EXPECT_STREQ(reinterpret_cast<const char*>(arpeggiator->bytes + kArpNameAt), "keys");
  EXPECT_EQ(gCurrentTrackNumber, 1);
  EXPECT_EQ(GetCurrentUndoRecord()->kind, kUndoKindNameEdit);
  EXPECT_EQ(gDocumentDirty, 1);
  WinInputReset();

  // Escape: the name stays as it was.
  at = TimeMilliseconds() + 10;
  WinScriptKey(at += 10, 'X', true, 0);
  WinScriptKey(at += 10, 'X', false, 0);
  WinScriptKey(at += 10, VK_ESCAPE, true, 0);
  SelectTrackNumber(3);
  RenameTracksInPlace();
  EXPECT_EQ(Name(TrackAt(3)), "Piano");
}

TEST_F(TrackListClicks, TheButtonsFlagsAndTheQuantizeLengthSurviveASaveAndAReopen) {
  SelectTrackNumber(1);
  ToggleTrackSolo(false);
  SelectTrackNumber(2);
  ToggleTrackMuteOrSolo(false);  // a track is soloed: the mute button solos too
  SelectTrackNumber(3);
  ToggleTrackMute();
  SelectTrackNumber(0);
  ToggleTrackRecordArm(false, false);
  TrackAt(0)->playbackQuantum = int16_t(gNoteLengths[6]);
  const std::string path = MakeTestFolder("track_list_clicks") + "/song.bysq";
  gDocHeader.clocksPerQuarter = uint16_t(gClocksPerQuarter);
  ASSERT_EQ(WriteDocumentTo(path), noErr);
  for (int32_t i = 0; i < 4; ++i) {
    TrackAt(i)->playFlags = 0;
    TrackAt(i)->stateFlags = 0;
    TrackAt(i)->playbackQuantum = 0;
  }
  ReadDocumentFrom(path);
  SelectSectionByIndex(0);
  ASSERT_GE(gCurrentSection->trackCount, 4);
  EXPECT_NE(TrackAt(1)->playFlags & kTrackSolo, 0);
  EXPECT_NE(TrackAt(2)->playFlags & kTrackSolo, 0);
  EXPECT_EQ(TrackAt(2)->playFlags & kTrackMute, 0);
  EXPECT_NE(TrackAt(3)->playFlags & kTrackMute, 0);
  EXPECT_NE(TrackAt(0)->stateFlags & kTrackStateArmed, 0);
  EXPECT_EQ(TrackAt(0)->playbackQuantum, gNoteLengths[6]);
  EXPECT_EQ(gCurrentSection->soloCount, 2);
  ReleaseDocumentState();
}


TEST_F(TrackListClicks, ButtonsSetTheFlagsTheirLampsThenShow) {
  const int32_t soloX = (kSoloLeft + kSoloRight) / 2, muteX = (kMuteLeft + kSoloLeft) / 2,
                recordX = (kRecordLeft + kMuteLeft) / 2;
  for (int32_t n = 0; n < 3; ++n) Numbered(n)->playFlags |= kTrackAudible;
  struct Case {
    const char* what;
    int32_t row, x;
    uint8_t Track::*field;
    uint8_t bit;
    bool set;
    int32_t lampX, lampOn;  // the scheme entry the lamp shows afterwards
  };
  const Case cases[] = {
      {"mute on a track with nothing soloed mutes it", 0, muteX, &Track::playFlags, kTrackMute, true, muteX, 9},
      {"solo", 1, soloX, &Track::playFlags, kTrackSolo, true, soloX, 56},
      {"mute while another track is soloed solos", 2, muteX, &Track::playFlags, kTrackSolo, true, soloX, 56},
      {"and again takes the solo back", 2, muteX, &Track::playFlags, kTrackSolo, false, soloX, 9},
      {"record arms", 2, recordX, &Track::stateFlags, kTrackStateArmed, true, recordX, 54},
      {"record again disarms", 2, recordX, &Track::stateFlags, kTrackStateArmed, false, recordX, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Press(c.x, RowMiddle(c.row));
    EXPECT_EQ((Numbered(c.row)->*c.field & c.bit) != 0, c.set);
    Redraw();
    EXPECT_EQ(Pixel(c.lampX, LampY(c.row)), EntryPixel(c.lampOn));
  }
}

TEST_F(TrackListClicks, TheLoopCellAndTheNameCell) {
  // The loop cell: E0 .. E0 + 11.
  Press(kEdges[0] + 5, RowMiddle(1));
  EXPECT_NE(Numbered(1)->playFlags & kTrackLoops, 0);
  // A plain press on a name is left to the bars area's track selection:
  // the name cell does not take it, and no rename starts.
  const bool taken = [&] {
    const POINT at = Screen(kNameStart + 10, RowMiddle(0));
    gEventRecord = EventRecord{};
    gEventRecord.where = {int16_t(at.y), int16_t(at.x)};
    TbPortCurrentSet(record_.port);
    return HandleTrackListClick();
  }();
  EXPECT_FALSE(taken);
  EXPECT_EQ(gCurrentTrackNumber, 0);
}

TEST_F(TrackListClicks, TheOutputsPopupPutsTheTrackOnTheChosenOutput) {
  ASSERT_NO_FATAL_FAILURE(MakeNamedOutputs());
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  // The outputs cell: E0 + 38 .. E1.
  const int32_t x = kEdges[0] + 60;
  const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(1));
  ASSERT_EQ(items.count("Synth 2"), 1u);
  EXPECT_EQ(items.count("New Output..."), 1u);
  EXPECT_EQ(items.count("Edit Port..."), 1u);
  EXPECT_FALSE(TrackUsesOutputsTable(Numbered(1))) << "Escape changes nothing";

  PressChoosing(x, RowMiddle(1), items.at("Synth 2"));
  const Track* t = Numbered(1);
  ASSERT_TRUE(TrackUsesOutputsTable(t));
  EXPECT_EQ(t->outputCount, 1);
  EXPECT_EQ(t->outputs[0] >> 8, 1);
  EXPECT_EQ(t->channel, records[1].slotChannel[0]);
  EXPECT_EQ(GetCurrentUndoRecord()->kind, 52);  // "Output Select"
  // The row now names its output.
  DrawTextJournalClear();
  Redraw();
  bool shown = false;
  for (const DrawTextRecord& r : DrawTextJournalRead())
    shown = shown || (r.text == "Synth 2" && r.rect.top >= RowTop(1) && r.rect.bottom <= RowTop(2) + 1);
  EXPECT_TRUE(shown);
}

TEST_F(TrackListClicks, TheQuantizePopupGivesTheTrackTheChosenNoteLength) {
  // The Q column: E3..E4. The popup opens with the current length (a
  // quarter) at the cell's corner + 4, one cell-high row per length,
  // longest first: the row below is the dotted eighth.
  Numbered(1)->playbackQuantum = int16_t(gNoteLengths[6]);
  const int32_t left = kEdges[3], top = RowTop(1);
  const POINT below = Screen(left + 4 + 12, top + 4 + kRowHeight + kRowHeight / 2);
  PressChoosing(left + 10, RowMiddle(1), below);
  EXPECT_EQ(Numbered(1)->playbackQuantum, gNoteLengths[7]);
  EXPECT_EQ(gDocumentDirty, 1);
  // Escape keeps the length.
  WinScriptKey(TimeMilliseconds() + 300, VK_ESCAPE, true, 0);
  Press(left + 10, RowMiddle(1));
  EXPECT_EQ(Numbered(1)->playbackQuantum, gNoteLengths[7]);
}

TEST_F(TrackListClicks, ARightPressSelectsTheTrackAndItsMenuRenamesOrBindsAnArpeggiator) {
  SelectTrackRange(0, 1);
  // "Arp Select" > "Arp 3" on row 2 (not selected: it alone becomes so).
  WinMenuAnswerNextPopup(0x7110 + 3);
  Press(kNameStart + 10, RowMiddle(2), kModifierControl);
  EXPECT_EQ(gCurrentTrackNumber, 2);
  EXPECT_EQ(gTrackSelection.first, 2);
  EXPECT_EQ(gTrackSelection.last, 2);
  EXPECT_EQ(Numbered(2)->arpeggiator, 2);
  // "Rename": the name is edited in place. The menu's look at the mouse
  // takes the first scripted event: a rest where the press was.
  uint32_t at = TimeMilliseconds() + 5;
  const POINT pressed = Screen(kNameStart + 10, RowMiddle(2));
  WinScriptMouseMove(at, pressed.x, pressed.y);
  for (const int32_t key : {'L', 'E', 'A', 'D'}) {
    WinScriptKey(at += 10, key, true, 0);
    WinScriptKey(at += 10, key, false, 0);
  }
  WinScriptKey(at += 10, VK_RETURN, true, 0);
  WinMenuAnswerNextPopup(0x7100);
  Press(kNameStart + 10, RowMiddle(2), kModifierControl);
  std::string name(reinterpret_cast<const char*>(Numbered(2)->name), 4);
  EXPECT_EQ(name, "lead");
  // Nothing chosen: nothing changes.
  WinMenuAnswerNextPopup(0);
  Press(kNameStart + 10, RowMiddle(1), kModifierControl);
  EXPECT_EQ(Numbered(1)->arpeggiator, Numbered(0)->arpeggiator);
}


TEST_F(TrackListClicks, ANumberCellDraggedMovesItsTrackAndALetGoOutsideMovesNothing) {
  for (int32_t n = 0; n < 4; ++n) Numbered(n)->name[0] = uint8_t('A' + n);
  const int32_t numberX = (kNumberLeft + kRecordLeft) / 2;
  // Row 1 to row 3: track 1 becomes 3, tracks 2 and 3 move up.
  ScriptDrag(Screen(numberX, RowMiddle(1)), {Screen(numberX, RowMiddle(2)), Screen(numberX, RowMiddle(3))});
  Press(numberX, RowMiddle(1));
  EXPECT_EQ(Numbered(3)->name[0], 'B');
  EXPECT_EQ(Numbered(1)->name[0], 'C');
  EXPECT_EQ(Numbered(2)->name[0], 'D');
  EXPECT_EQ(gCurrentTrackNumber, 3);
  // Let go outside the window: nothing moves.
  ScriptDrag(Screen(numberX, RowMiddle(0)), {Screen(numberX, RowMiddle(2)), Screen(kWidth + 50, RowMiddle(2))});
  Press(numberX, RowMiddle(0));
  EXPECT_EQ(Numbered(0)->name[0], 'A');
  EXPECT_EQ(Numbered(2)->name[0], 'D');
}

TEST_F(TrackListClicks, TheDisplayColumnsPopupHidesAShownColumnAndShowsAHiddenOne) {
  // A right press in the header band left of the bars area.
  const int32_t x = kEdges[2] + 5;
  const std::map<std::string, POINT> items = ProbePopupAt(x, kHeaderY, kModifierControl);
  ASSERT_EQ(items.count("Transpose"), 1u);
  ASSERT_EQ(items.count("Levels"), 1u);
  std::vector<int16_t> widths = WidthsOf(gTracksLayout.edges);
  // "Transpose" stands for the column ending at edge 5.
  ASSERT_NE(widths[5], 0);
  widths[5] = 0;
  PressChoosingWith(x, kHeaderY, items.at("Transpose"), kModifierControl);
  EXPECT_EQ(LayoutEdges(), EdgesOf(widths, kWidth));
  widths[5] = 30;
  PressChoosingWith(x, kHeaderY, items.at("Transpose"), kModifierControl);
  EXPECT_EQ(LayoutEdges(), EdgesOf(widths, kWidth));
}

// The header's cells, in the row of the three header buttons (square, a
// list row and its margin wide, from x 1): the status cell from the third
// button to 4 pixels before the loop edge, the display-columns cell over
// the setting columns and the levels (outputs end to the bars area).
constexpr int16_t kCellRowBottom = kListRow + 2;
constexpr int16_t kCellY = kCellRowBottom / 2;
constexpr int16_t kStatusLeft = 1 + 3 * (kListRow + 2), kStatusRight = kEdges[0] - 4;
constexpr int16_t kStatusX = (kStatusLeft + kStatusRight) / 2;

class TrackListSubsections : public TrackListClicks {
 protected:
  // Sections "Verse" and "Chorus" after "Song", each dropped on track 1 as
  // a linked copy: track 1 holds two subsection references and is current.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackListClicks::SetUp());
    const char* names[] = {"Song", "Verse", "Chorus"};
    for (int32_t slot = 0; slot < 3; ++slot) {
      if (slot > 0) ASSERT_EQ(AddSection(), noErr);
      auto* section = static_cast<Section*>(TbHandleDeref(gSectionHandles[slot]));
      section->name[0] = uint8_t(std::strlen(names[slot]));
      std::memcpy(section->name + 1, names[slot], section->name[0]);
    }
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SelectTrackNumber(1);
    for (int32_t slot = 1; slot < 3; ++slot) ASSERT_EQ(DropSectionIntoEditor(slot, 1, false), noErr);
    parent_ = gCurrentSectionHandle;
    ASSERT_EQ(CountSubsectionRefs(), 2);
    gDocumentDirty = 0;
  }
  // The song's sections all go with the fixture's; a subsection left shown
  // gives way to the song's first section.
  void TearDown() override {
    StopAnsweringDialogs();
    SelectSectionByIndex(0);
    RelockCurrentSection();
    TrackListClicks::TearDown();
  }
  Handle Ref(int32_t i) const { return TrackSubsectionRef(Track1(), i)->section; }
  Track* Track1() const {
    auto* parent = static_cast<Section*>(TbHandleDeref(parent_));
    Track* t = SectionFirstTrack(parent);
    for (int32_t i = 0; i < parent->trackCount; ++i, t = NextTrackRecord(t))
      if (t->number == 1) return t;
    return nullptr;
  }
  // The texts the window drew in the status cell on a full redraw.
  std::vector<std::string> StatusTexts() {
    DrawTextJournalClear();
    Redraw();
    return StatusTextsDrawn();
  }
  // The texts drawn in the status cell since the journal was cleared.
  static std::vector<std::string> StatusTextsDrawn() {
    std::vector<std::string> texts;
    for (const DrawTextRecord& r : DrawTextJournalRead())
      if (r.rect.left >= kStatusLeft && r.rect.right <= kStatusRight && r.rect.top < kCellRowBottom)
        texts.push_back(r.text);
    return texts;
  }
  void ExpectParentShown() {
    EXPECT_EQ(gCurrentSectionHandle, parent_);
    EXPECT_EQ(gCurrentSubsectionRef, -1);
    EXPECT_EQ(gCurrentTrackNumber, 1);
  }
  Handle parent_ = 0;
};

TEST_F(TrackListSubsections, TheStatusCellEntersTheChosenSubsectionAndAPressThereGoesBackToTheParent) {
  EXPECT_EQ(StatusTexts(), std::vector<std::string>{"2 SubSections"});
  const std::map<std::string, POINT> items = ProbePopupAt(kStatusX, kCellY);
  // The section shown first (checked), then the subsections.
  for (const char* name : {"Song", "Verse", "Chorus"}) ASSERT_EQ(items.count(name), 1u) << name;
  ASSERT_LT(items.at("Song").y, items.at("Verse").y);
  ASSERT_LT(items.at("Verse").y, items.at("Chorus").y);
  // Dismissed, or the section already shown chosen: nothing changes.
  ExpectParentShown();
  PressChoosing(kStatusX, kCellY, items.at("Song"));
  ExpectParentShown();

  PressChoosing(kStatusX, kCellY, items.at("Chorus"));
  EXPECT_EQ(gCurrentSubsectionRef, 1);
  EXPECT_EQ(gCurrentSectionHandle, Ref(1));
  EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Chorus"});

  // A press let go outside the cell stays; one let go inside goes back.
  ScriptDrag(Screen(kStatusX, kCellY), {Screen(kStatusX, kListTop + 30)});
  Press(kStatusX, kCellY);
  EXPECT_EQ(gCurrentSectionHandle, Ref(1));
  ScriptDrag(Screen(kStatusX, kCellY), {Screen(kStatusX + 3, kCellY)});
  Press(kStatusX, kCellY);
  ExpectParentShown();
  EXPECT_EQ(StatusTexts(), std::vector<std::string>{"2 SubSections"});
}

TEST_F(TrackListSubsections, AnEditInTheCopyReachesItsSectionWhenThePressGoesBack) {
  const std::map<std::string, POINT> items = ProbePopupAt(kStatusX, kCellY);
  PressChoosing(kStatusX, kCellY, items.at("Verse"));
  ASSERT_EQ(gCurrentSectionHandle, Ref(0));
  gCurrentTrack->transpose = 7;
  const auto* verse = static_cast<const Section*>(TbHandleDeref(gSectionHandles[1]));
  EXPECT_EQ(SectionFirstTrack(const_cast<Section*>(verse))->transpose, 0) << "not before going back";
  ScriptDrag(Screen(kStatusX, kCellY), {Screen(kStatusX, kCellY)});
  Press(kStatusX, kCellY);
  ExpectParentShown();
  verse = static_cast<const Section*>(TbHandleDeref(gSectionHandles[1]));
  EXPECT_EQ(SectionFirstTrack(const_cast<Section*>(verse))->transpose, 7);
  EXPECT_EQ(verse->sectionFlags & kSectionIsSubsection, 0) << "the section stays a section";
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(TrackListSubsections, ACopyWhoseSectionIsGoneIsShownAfterTheMessage) {
  const std::map<std::string, POINT> items = ProbePopupAt(kStatusX, kCellY);
  SelectSectionByIndex(2);
  RelockCurrentSection();
  const DisposeSectionContext force = {1};
  DisposeCurrentSection(&force);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SelectTrackNumber(1);
  std::string shown;
  AnswerLiveDialog(kErrorDialogTemplate, [&shown](HWND dialog) {
    char text[256];
    GetDlgItemText(dialog, kErrorDialogMessageItem, text, int32_t(sizeof text));
    shown = text;
    return kItemOk;
  });
  PressChoosing(kStatusX, kCellY, items.at("Chorus"));
  EXPECT_EQ(shown, "Parent Section is Missing!");
  EXPECT_EQ(gCurrentSectionHandle, Ref(1)) << "the copy itself is shown";
  // Going back copies nothing into a section that is not there.
  ScriptDrag(Screen(kStatusX, kCellY), {Screen(kStatusX, kCellY)});
  Press(kStatusX, kCellY);
  ExpectParentShown();
  EXPECT_EQ(gSectionHandles[2], 0u);
}

// A reference given by its index is entered at once, without the popup (an
// Escape waits for one that would open); the status line is drawn with the
// refresh and the whole window with the follow, else both wait for the
// repaint. A reference the track does not hold, and any reference while a
// subsection is shown, leads nowhere.
TEST_F(TrackListSubsections, AReferenceGivenByIndexIsEnteredWithoutThePopup) {
  struct Case {
    int16_t ref, refresh, follow;
    int32_t entered;  // -1: the parent stays
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {0, 1, 1, 0, {"Verse"}},  {1, 1, 0, 1, {"Chorus"}}, {1, 0, 0, 1, {}},
      {2, 1, 1, -1, {}},        {int16_t(kNoSubsectionRef), 1, 1, -1, {}}, {INT16_MAX, 1, 1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reference " << c.ref << " refresh " << c.refresh << " follow " << c.follow);
    StatusTexts();
    WinScriptKey(TimeMilliseconds() + 300, VK_ESCAPE, true, 0);
    DrawTextJournalClear();
    ChooseCurrentTrack(c.ref, c.refresh, 0, c.follow);
    EXPECT_EQ(StatusTextsDrawn(), c.drawn);
    ForgetInput();
    if (c.entered < 0) {
      ExpectParentShown();
      continue;
    }
    EXPECT_EQ(gCurrentSubsectionRef, c.entered);
    EXPECT_EQ(gCurrentSectionHandle, Ref(c.entered));
    ChooseCurrentTrack(int16_t(1 - c.entered), 1, 0, 1);
    EXPECT_EQ(gCurrentSectionHandle, Ref(c.entered)) << "a subsection's track leads nowhere";
    ScriptDrag(Screen(kStatusX, kCellY), {Screen(kStatusX, kCellY)});
    Press(kStatusX, kCellY);
    ExpectParentShown();
  }
}

// The track-choice buttons pick at the status cell: the same popup in the
// same place, dismissed without a change, and a choice entered and shown on
// the status line at once.
TEST_F(TrackListSubsections, TheTrackChoiceButtonPicksAtTheStatusCell) {
  const std::map<std::string, POINT> items = ProbePopupAt(kStatusX, kCellY);
  StatusTexts();
  WinScriptKey(TimeMilliseconds() + 300, VK_ESCAPE, true, 0);
  RefreshAfterTrackMenu(0, 0);
  ForgetInput();
  ExpectParentShown();

  const uint32_t now = TimeMilliseconds();
  for (uint32_t i = 0; i < 6; ++i) WinScriptMouseMove(now + 200 + i, items.at("Verse").x, items.at("Verse").y);
  WinScriptButton(now + 300, WinButton::kLeft, true);
  WinScriptButton(now + 320, WinButton::kLeft, false);
  DrawTextJournalClear();
  RefreshAfterTrackMenu(0, 0);
  ForgetInput();
  EXPECT_EQ(gCurrentSubsectionRef, 0);
  EXPECT_EQ(gCurrentSectionHandle, Ref(0));
  EXPECT_EQ(StatusTextsDrawn(), std::vector<std::string>{"Verse"});
}

TEST_F(TrackListClicks, TheStatusCellOfATrackWithoutSubsectionsTakesNoChoice) {
  const Handle shown = gCurrentSectionHandle;
  WinScriptKey(TimeMilliseconds() + 300, VK_ESCAPE, true, 0);
  Press(kStatusX, kCellY);
  EXPECT_EQ(gCurrentSectionHandle, shown);
  EXPECT_EQ(gCurrentSubsectionRef, -1);
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(TrackListClicks, TheHeaderCellsAreDrawnAsRaisedCellsOfTheirSchemeEntries) {
  // A cell of entry n is filled with entry n + 1 inside its light top and
  // left edge (entry n) and its dark right and bottom edge (entry n + 2,
  // 2 pixels in): the status cell is a header cell (19), the display-
  // columns cell entry 57. Points clear of the texts.
  Redraw();
  struct Case {
    const char* cell;
    int16_t left, right;
    int entry;
  };
  const Case cases[] = {{"status", kStatusLeft, kStatusRight, 19}, {"columns", kEdges[1], kEdges[9], 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(Pixel(c.right - 5, 3), EntryPixel(c.entry + 1));
    EXPECT_EQ(Pixel(c.right - 5, 0), EntryPixel(c.entry));
    EXPECT_EQ(Pixel(c.left, kCellY), EntryPixel(c.entry));
    EXPECT_EQ(Pixel(c.right - 2, kCellY), EntryPixel(c.entry + 2));
  }
}

TEST_F(TrackListClicks, TheDisplayColumnsCellOpensThePopupEvenOverAColumnsEdge) {
  // Points of the cell: its middle, and one inside a divider's grip,
  // which belongs to the titles' row below.
  for (const int16_t x : {int16_t((kEdges[1] + kEdges[8]) / 2), int16_t(kEdges[3] - 2), int16_t(kEdges[9] - 2)}) {
    SCOPED_TRACE(x);
    const std::map<std::string, POINT> items = ProbePopupAt(x, kCellY);
    ASSERT_EQ(items.count("Velocity"), 1u);
    std::vector<int16_t> widths = WidthsOf(gTracksLayout.edges);
    // "Velocity" stands for the column ending at edge 6.
    const int16_t was = widths[6];
    widths[6] = was != 0 ? 0 : 30;
    PressChoosing(x, kCellY, items.at("Velocity"));
    EXPECT_EQ(LayoutEdges(), EdgesOf(widths, kWidth));
  }
}

TEST_F(TrackListClicks, ValueCellsDragTheirSettingWithinItsRange) {
  struct Case {
    const char* what;
    int32_t x;  // inside the cell
    int16_t dy;
    int32_t moves;
    int32_t (*value)(const Track*);
    int32_t limit;  // the value a long drag ends at (the drag sees every few moves)
  };
  const Case cases[] = {
      {"transpose up", (kEdges[4] + kEdges[5]) / 2, -10, 200, [](const Track* t) { return int32_t(t->transpose); },
       48},
      {"transpose down", (kEdges[4] + kEdges[5]) / 2, 10, 300, [](const Track* t) { return int32_t(t->transpose); },
       -48},
      {"velocity down", (kEdges[5] + kEdges[6]) / 2, 10, 400,
       [](const Track* t) { return int32_t(t->velocityOffset); }, -127},
  };
  // A plain click shows the value and changes nothing.
  Press(cases[0].x, RowMiddle(1));
  EXPECT_EQ(Numbered(1)->transpose, 0);
  EXPECT_EQ(gDocumentDirty, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t y = RowMiddle(1);
    const std::vector<POINT> path(size_t(c.moves), Screen(c.x, y + c.dy));
    ScriptDrag(Screen(c.x, y), path);
    Press(c.x, y);
    EXPECT_EQ(c.value(Numbered(1)), c.limit);
    EXPECT_EQ(gDocumentDirty, 1);
    gDocumentDirty = 0;
  }
  // The bars cell (E0 + 15 .. E0 + 37): the track ends on the bar dragged to.
  const int32_t barsX = kEdges[0] + 26;
  ScriptDrag(Screen(barsX, RowMiddle(2)), std::vector<POINT>(3, Screen(barsX, RowMiddle(2) - 10)));
  Press(barsX, RowMiddle(2));
  const int32_t bars = TicksToBarFloor(Numbered(2)->endTick);
  EXPECT_GT(bars, 0);
  EXPECT_EQ(Numbered(2)->endTick, BarToTicks(bars));
  EXPECT_NE(Numbered(2)->trackFlags & kTrackFlagEndLocked, 0);
}

TEST_F(TrackListClicks, AValueDragLeavesNoNumberEntryOpen) {
  // The setting cells' drags show no entry of their own: once the button is
  // up, a number entry elsewhere (the counters') may start again.
  const int32_t x = (kEdges[4] + kEdges[5]) / 2;
  const int32_t y = RowMiddle(1);
  ScriptDrag(Screen(x, y), std::vector<POINT>(20, Screen(x, y - 10)));
  Press(x, y);
  EXPECT_GT(Numbered(1)->transpose, 0);
  EXPECT_EQ(gNumericEntry.flags, 0u);
}

TEST_F(TrackListClicks, DefaultWidthsCloseNarrowColumnsAndWidenNameAndOutputs) {
  TbPortCurrentSet(record_.port);
  std::vector<int16_t> widths = {40, 20, 2, 30, 1, 30, 30, 30, 30, 40, 0};
  SetTrackColumnWidths(widths.data());
  SetDefaultColumnWidths();
  // Setting columns narrower than 3 pixels closed, the name at least the
  // name start + 100, the outputs at least 60.
  widths[2] = 0;
  widths[4] = 0;
  widths[0] = int16_t(gTracksLayout.nameLeft + 100);
  widths[1] = 60;
  EXPECT_EQ(LayoutEdges(), EdgesOf(widths, kWidth));
}

TEST_F(TrackListClicks, TheInputCellAndTheContextMenuChooseTheInputATrackRecordsFrom) {
  // Two input destinations: every input, and the computer keyboard.
  MidiInputQueue all{};
  MidiInputQueue keyboard{};
  keyboard.sourceId = uint32_t(kKeyboardSource);
  all.next = &keyboard;
  gMidiInputList = &all;
  // The context menu's "Input Select" > the keyboard.
  WinMenuAnswerNextPopup(kInputSelectFirstCommand + 1);
  Press(kNameStart + 10, RowMiddle(1), kModifierControl);
  EXPECT_EQ(Numbered(1)->inputIndex, 1);
  Str255 keyboardName;
  GetPortDisplayName(kKeyboardSource, keyboardName);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Numbered(1)->inputPortName + 1), Numbered(1)->inputPortName[0]),
            std::string(reinterpret_cast<const char*>(keyboardName + 1), keyboardName[0]));
  // The InpSel cell's popup back to every input.
  const int32_t x = (kEdges[6] + kEdges[7]) / 2;
  const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(1));
  ASSERT_EQ(items.count("All"), 1u);
  PressChoosing(x, RowMiddle(1), items.at("All"));
  EXPECT_EQ(Numbered(1)->inputIndex, 0);
  EXPECT_EQ(Numbered(1)->inputPortName[0], 0);
  EXPECT_EQ(gDocumentDirty, 1);
  gMidiInputList = nullptr;
}

TEST_F(TrackListClicks, TheOutputsSubmenuListsEachOutputOfTheTrackOrItsGroupsFirstTrackOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeNamedOutputs());
  Track* t = OnOutput(1, 2);
  t->outputCount = 3;
  t->outputs[1] = uint16_t(0 << 8);
  t->outputs[2] = uint16_t(2 << 8);  // listed once
  SelectTrackNumber(1);
  const HMENU menu = BuildTrackOutputsSubmenu();
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  char text[64];
  GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Synth 3");
  GetMenuString(menu, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Synth 1");
  DestroyMenu(menu);
  // A track on its own port reaches no output of the table.
  SelectTrackNumber(0);
  const HMENU own = BuildTrackOutputsSubmenu();
  EXPECT_EQ(GetMenuItemCount(own), 0);
  DestroyMenu(own);
  // Grouped with track 1 (the group numbers its first track's index + 1),
  // track 3 shows track 1's outputs; once out of the group, its own.
  Track* member = Numbered(3);
  member->trackFlags |= kTrackFlagNew;
  member->group = uint8_t(gTrackNumberMap[1] + 1);
  OnOutput(int32_t(gTrackNumberMap[3]), 1);
  SelectTrackNumber(3);
  const HMENU grouped = BuildTrackOutputsSubmenu();
  ASSERT_EQ(GetMenuItemCount(grouped), 2);
  GetMenuString(grouped, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Synth 3");
  DestroyMenu(grouped);
  Numbered(3)->group = 0;
  const HMENU alone = BuildTrackOutputsSubmenu();
  ASSERT_EQ(GetMenuItemCount(alone), 1);
  GetMenuString(alone, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Synth 2");
  DestroyMenu(alone);
}

std::vector<int32_t> OutputsOf(const Track* t) {
  std::vector<int32_t> outputs;
  if (!TrackUsesOutputsTable(t)) return outputs;
  for (int32_t i = 0; i < t->outputCount; ++i) outputs.push_back(t->outputs[i] >> 8);
  return outputs;
}

void PlayThrough(Track* t, const std::vector<int32_t>& outputs) {
  t->playFlags |= kTrackMultiOutput;
  t->outputCount = uint8_t(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) t->outputs[i] = uint16_t(outputs[i] << 8);
}

TEST_F(TrackListClicks, ShiftAddsOrTakesAnOutputButNeverTheLastNorANinth) {
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(9, 0));
  struct Case {
    std::vector<int32_t> before;
    int32_t chosen;
    bool shift;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {{1}, 1, true, {1}},  // the only output stays
      {{1}, 2, true, {1, 2}},
      {{1, 2}, 1, true, {2}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 8, true, {0, 1, 2, 3, 4, 5, 6, 7}},  // a ninth is ignored
      {{0, 1, 2, 3, 4, 5, 6, 7}, 3, true, {0, 1, 2, 4, 5, 6, 7}},
      {{0, 1}, 5, false, {5}},
      {{}, 4, true, {4}},
  };
  const auto* records = static_cast<const OutputChannel*>(TbHandleDeref(gOutputsHandle));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "output " << c.chosen << (c.shift ? " with shift" : ""));
    Track* t = Numbered(1);
    t->playFlags &= uint8_t(~kTrackMultiOutput);
    t->outputCount = 0;
    if (!c.before.empty()) PlayThrough(t, c.before);
    SelectTrackNumber(1);
    const bool changed = c.after != c.before;
    EXPECT_EQ(ApplyTrackOutputChoice(c.chosen, c.shift), changed);
    t = Numbered(1);
    EXPECT_EQ(OutputsOf(t), c.after);
    if (!changed) continue;
    EXPECT_EQ(t->channel, records[c.after.front()].slotChannel[0]);
    EXPECT_EQ(GetCurrentUndoRecord()->kind, 52);
    UndoLastStep();
    EXPECT_EQ(OutputsOf(Numbered(1)), c.before) << "undo gives the outputs back";
  }
}

// The audio driver the song plays through: device type 24 in slot 0.
uint8_t gAudioDriverType = 24;
AudioDriverOps* AudioDriverInSlot(int32_t slot) {
  return slot == 0 ? reinterpret_cast<AudioDriverOps*>(&gAudioDriverType) : nullptr;
}
uint8_t AudioDriverTypeOf(const AudioDriverOps* driver) { return *reinterpret_cast<const uint8_t*>(driver); }

TEST_F(TrackListClicks, AMessageTellsOfDataTheChosenOutputCannotPlay) {
  ASSERT_NO_FATAL_FAILURE(MakeNamedOutputs());
  const AudioEngineHooks saved = gAudioEngine;
  gAudioEngine.GetTrackOutputDriver = AudioDriverInSlot;
  gAudioEngine.AudioDriverDeviceType = AudioDriverTypeOf;
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  records[0].slotType[0] = gAudioDriverType;  // "Synth 1" is an audio output
  records[1].slotType[0] = kDeviceTypeMidiPort;
  records[2].slotType[0] = kDeviceTypeMidiPort;
  // Track 1 holds audio, track 2 MIDI events, track 3 both.
  ASSERT_NO_FATAL_FAILURE(GiveAudioData(int32_t(gTrackNumberMap[1]), 44100.0f));
  for (const int32_t n : {2, 3}) {
    SelectTrackNumber(n);
    ASSERT_EQ(InsertShortEvent(10, 0xB0, 0, 7, 100), noErr);
  }
  ASSERT_NO_FATAL_FAILURE(GiveAudioData(int32_t(gTrackNumberMap[3]), 44100.0f));
  const std::string audioData = "This track contains audio data. Assign an audio output to access it.";
  const std::string midiData = "This track contains MIDI data. Assign a MIDI output to access it.";
  struct Case {
    int32_t row;
    const char* output;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1, "Synth 2", {audioData}}, {1, "Synth 1", {}}, {2, "Synth 1", {midiData}},
      {2, "Synth 3", {}},          {3, "Synth 2", {audioData}}, {3, "Synth 1", {}},
  };
  const int32_t x = kEdges[0] + 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " on " << c.output);
    const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(c.row));
    ASSERT_EQ(items.count(c.output), 1u);
    std::vector<std::string> shown;
    AnswerLiveDialogs([&shown](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, kErrorDialogTemplate);
      char text[512];
      GetDlgItemText(dialog, kErrorDialogMessageItem, text, int32_t(sizeof text));
      shown.push_back(text);
      return IDOK;
    });
    PressChoosing(x, RowMiddle(c.row), items.at(c.output));
    StopAnsweringDialogs();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(OutputsOf(Numbered(c.row)).size(), 1u) << "the choice stands";
  }
  gAudioEngine = saved;
}

TEST_F(TrackListClicks, AMultichannelOutputReusesAMatchOrIsAddedOnlyWhenAccepted) {
  ASSERT_NO_FATAL_FAILURE(MakeNamedOutputs());
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  for (int32_t i = 0; i < 3; ++i) {
    records[i].slotMask = 1;
    records[i].slotType[0] = kDeviceTypeMidiPort;
    records[i].slotPort[0] = 4;
  }
  // Each track plays port 4 of the MIDI ports on its own channel: track 1
  // on channel 2, which output "Synth 3" has, track 2 on channel 9, which
  // no output has.
  for (const int32_t n : {1, 2}) {
    Track* t = Numbered(n);
    t->deviceType = kDeviceTypeMidiPort;
    t->outputPort = 4;
  }
  Numbered(1)->channel = 2;
  Numbered(2)->channel = 9;
  struct Case {
    int32_t row;
    intptr_t answer;
    int32_t wantOutputs;
    std::vector<int32_t> wantTrackOutputs;
  };
  const Case cases[] = {
      {1, IDCANCEL, 3, {}},
      {1, IDOK, 3, {2}},  // the match, not a new one
      {2, IDCANCEL, 3, {}},
      {2, IDOK, 4, {3}},
  };
  const int32_t x = kEdges[0] + 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " answered " << c.answer);
    const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(c.row));
    ASSERT_EQ(items.count("Multichannel Output..."), 1u);
    AnswerDialogsWith(c.answer);
    PressChoosing(x, RowMiddle(c.row), items.at("Multichannel Output..."));
    StopAnsweringDialogs();
    EXPECT_EQ(gMainOutputCount, c.wantOutputs);
    EXPECT_EQ(OutputsOf(Numbered(c.row)), c.wantTrackOutputs);
  }
  const OutputChannel* added = GetOutputRecord(3);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->slotType[0], kDeviceTypeMidiPort);
  EXPECT_EQ(added->slotPort[0], 4);
  EXPECT_EQ(added->slotChannel[0], 9);
}

TEST_F(TrackListClicks, TheOutputsSubmenuFollowsRacksAndSendsListingEachOutputAndBusOnce) {
  // Outputs "Out 1".."Out 3" on ports 0..2 and busses "Bus 1", "Bus 2" on
  // ports 10 and 11, all of one device type.
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(3, 2));
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  for (int32_t i = 0; i < 5; ++i) {
    const std::string name = i < 3 ? "Out " + std::to_string(i + 1) : "Bus " + std::to_string(i - 2);
    records[i].name[0] = uint8_t(name.size());
    std::memcpy(records[i].name + 1, name.data(), name.size());
    records[i].slotMask = 1;
    records[i].slotType[0] = 24;
    records[i].slotPort[0] = uint8_t(i < 3 ? i : 7 + i);
    records[i].slotChannel[0] = 0;
  }
  // "Out 3" sends to "Bus 1".
  records[2].sends[0].flags = 0x10;
  records[2].sends[0].value = 100;
  // "Out 1" carries "Reverb", which plays into "Bus 1"; the track's own
  // rack holds "Synth", whose two pins play into "Out 3" and "Bus 2".
  FakeEffect reverbEffect(2, 2), synthEffect(0, 4);
  PluginInstance* reverb = MakeInstance(reverbEffect);
  PluginInstance* synth = MakeInstance(synthEffect);
  ASSERT_NE(reverb, nullptr);
  ASSERT_NE(synth, nullptr);
  std::strcpy(reverb->name, "Reverb");
  std::strcpy(synth->name, "Synth");
  auto route = [](PluginInstance* p, int32_t pin, uint8_t port) {
    p->pinKinds[pin] = 24;
    p->pinChannels[pin] = port;
    p->pinExtras[pin] = 0;
  };
  reverb->pinCount = 1;
  route(reverb, 0, 10);
  synth->pinCount = 2;
  route(synth, 0, 2);
  route(synth, 1, 11);
  ASSERT_EQ(NewAudioChannelData(&records[0].audioData, 44100.0f), noErr);
  SetChannelRackHead(records[0].audioData, reverb);
  Track* t = OnOutput(int32_t(gTrackNumberMap[1]), 0);
  t->outputCount = 2;
  t->outputs[1] = uint16_t(2 << 8);
  ASSERT_NO_FATAL_FAILURE(GiveAudioData(int32_t(gTrackNumberMap[1]), 44100.0f));
  SetChannelRackHead(t->audioData, synth);
  SelectTrackNumber(1);

  const HMENU menu = BuildTrackOutputsSubmenu();
  std::vector<std::string> labels;
  for (int32_t i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64];
    GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    labels.push_back(text);
  }
  DestroyMenu(menu);
  EXPECT_EQ(labels, (std::vector<std::string>{"Out 1", "Reverb", "Bus 1", "Out 3", "Synth", "Bus 2"}));

  SetChannelRackHead(t->audioData, nullptr);
  records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  SetChannelRackHead(records[0].audioData, nullptr);
  DisposeHandleAndClear(&records[0].audioData);
  ReleasePluginInstance(reverb);
  ReleasePluginInstance(synth);
}

TEST_F(TrackListClicks, TheContextMenuOffersTheExpandMenuAndForAudioTracksTheAudioMenu) {
  // A menu bar whose Edit menu holds "Expand" (its "Loops" greyed) and
  // "Audio", as the program's bar has them.
  const HMENU bar = CreateMenu();
  const HMENU edit = CreatePopupMenu();
  const HMENU expand = CreatePopupMenu();
  AppendMenu(expand, MF_STRING, 1170, "Subsections");
  AppendMenu(expand, MF_STRING, 1171, "By Channel");
  AppendMenu(expand, MF_GRAYED, 1172, "Loops");
  const HMENU audio = CreatePopupMenu();
  AppendMenu(audio, MF_STRING, 1150, "Normalize...");
  AppendMenu(audio, MF_SEPARATOR, 0, nullptr);
  AppendMenu(audio, MF_STRING, 1154, "Fade...");
  AppendMenu(edit, MF_POPUP, uintptr_t(audio), "Audio");
  AppendMenu(edit, MF_POPUP, uintptr_t(expand), "Expand");
  AppendMenu(bar, MF_POPUP, uintptr_t(edit), "Edit");
  SetMenu(frame_, bar);
  struct Case {
    uint8_t kind;
    UINT chosen;
    bool sent;
  };
  const Case cases[] = {
      {0, 1171, true},  {0, 1172, false},  // a greyed item stays greyed
      {0, 1154, false},                    // no Audio menu for a MIDI track
      {kTrackKindAudio, 1154, true}, {kTrackKindAudio, 1170, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", item " << c.chosen);
    SelectTrackNumber(1);
    gCurrentTrack->kind = c.kind;
    ForgetInput();
    WinMenuAnswerNextPopup(c.chosen);
    EXPECT_EQ(RunTrackContextMenu(kTrackMenuFromTracks), kTrackMenuDone);
    MSG message{};
    const bool sent = PeekMessage(&message, frame_, WM_COMMAND, WM_COMMAND, PM_REMOVE);
    EXPECT_EQ(sent, c.sent);
    if (sent) EXPECT_EQ(LOWORD(message.wParam), c.chosen);
  }
  SetMenu(frame_, 0);
  DestroyMenu(bar);
}

TEST_F(TrackListClicks, AnOutputPlayingTheInstrumentOfABypassedBusSaysSo) {
  // Main output "Synth 1" plays soft-synth port n, the instrument rack of
  // aux bus 1; the rack's head is bypassed, then not.
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(1, 1));
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  std::memcpy(records[0].name, "\x07Synth 1", 8);
  FakeEffect effect(0, 2);
  PluginInstance* instrument = MakeInstance(effect);
  ASSERT_NE(instrument, nullptr);
  ASSERT_EQ(NewAudioChannelData(&records[1].audioData, 44100.0f), noErr);
  auto* data = static_cast<AudioChannelData*>(TbHandleDeref(records[1].audioData));
  data->flags |= kAudioDataNotTrackSlot;
  SetChannelRackHead(records[1].audioData, instrument);
  int32_t port = -1;
  ASSERT_EQ(AssignSynthPort(records[1].audioData, &port, gMainOutputCount), noErr);
  ASSERT_GT(port, 0);
  records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  records[0].slotType[0] = kDeviceTypeSoftSynth;
  records[0].slotPort[0] = uint8_t(port);
  const std::string bypassed =
      "The selected output is currently bypassed. To get output, go to the effects window, select the correct aux "
      "buss and click the bypass button.";
  const int32_t x = kEdges[0] + 60;
  for (const uint8_t bypass : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "bypass " << int(bypass));
    instrument->bypassed = bypass;
    Track* t = Numbered(1);
    t->playFlags &= uint8_t(~kTrackMultiOutput);
    t->outputCount = 0;
    const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(1));
    ASSERT_EQ(items.count("Synth 1"), 1u);
    std::vector<std::string> shown;
    AnswerLiveDialogs([&shown](int32_t, HWND dialog) {
      char text[512];
      GetDlgItemText(dialog, kErrorDialogMessageItem, text, int32_t(sizeof text));
      shown.push_back(text);
      return IDOK;
    });
    PressChoosing(x, RowMiddle(1), items.at("Synth 1"));
    StopAnsweringDialogs();
    EXPECT_EQ(shown, bypass != 0 ? std::vector<std::string>{bypassed} : std::vector<std::string>{});
    EXPECT_EQ(OutputsOf(Numbered(1)), std::vector<int32_t>{0});
  }
  records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  SetChannelRackHead(records[1].audioData, nullptr);
  DisposeHandleAndClear(&records[1].audioData);
  DisposeHandleAndClear(&gSynthPorts);
  RefreshSynthPortCount();
  instrument->bypassed = 0;
  ReleasePluginInstance(instrument);
}

// An audio track's InpSel cell offers the record channels, every input pair
// of the default driver (a pair past its inputs disabled), the output
// master and "None" before the MIDI inputs; a choice is stored as channel
// choice and pair and the cell reads it back.
TEST_F(TrackListClicks, TheInputPopupOfAnAudioTrackStoresTheChannelsAndPairChosen) {
  // Three device inputs: pair 1 has its left channel only.
  NamedInputDriver driver(kDeviceTypeWinAudio, 3);
  MidiInputQueue all{};
  gMidiInputList = &all;
  // Room for the longest text in the InpSel column.
  constexpr int16_t kWide[kTracksColumnEdgeCount] = {160, 300, 320, 340, 360, 380, 400, 600, 620, 660, 900, 0};
  std::memcpy(gCurrentSection->listColumns, kWide, sizeof kWide);
  LoadTracksColumnEdges();
  Track* t = Numbered(1);
  t->kind = kTrackKindAudio;
  const int32_t x = (kWide[6] + kWide[7]) / 2;
  auto cellText = [&] {
    DrawTextJournalClear();
    Redraw();
    std::string text;
    for (const DrawTextRecord& r : DrawTextJournalRead())
      if (r.rect.left >= kWide[6] && r.rect.right <= kWide[7] && r.rect.top >= RowTop(1) &&
          r.rect.bottom <= RowTop(2) + 1)
        text = r.text;
    return text;
  };

  // The submenu form shows what is enabled and checked: a new track takes
  // the left record channel.
  SelectTrackNumber(1);
  const HMENU menu = CreatePopupMenu();
  RunInputSelectPopup(menu);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    texts.push_back(text);
  }
  using Driver = NamedInputDriver;
  const std::vector<std::string> expected = {
      "L", "R", "L+R", Driver::ChannelName(0), Driver::ChannelName(1), Driver::PairName(0), Driver::ChannelName(2),
      Driver::ChannelName(3), Driver::PairName(2), "Output Master Direct L", "Output Master Direct R",
      "Output Master Direct L+R", "None", "", "All"};
  EXPECT_EQ(texts, expected);
  auto state = [&](int32_t position) { return GetMenuState(menu, UINT(position), MF_BYPOSITION); };
  for (int32_t position = 0; position < 9; ++position) {
    // A channel past the device's three is disabled: pair 1's right and
    // both channels.
    const bool past = position == 7 || position == 8;
    EXPECT_EQ((state(position) & MF_GRAYED) != 0, past) << texts[size_t(position)];
  }
  EXPECT_NE(state(0) & MF_CHECKED, 0u) << "the left record channel";
  EXPECT_EQ(state(14) & MF_CHECKED, 0u) << "an audio input is not a MIDI one";
  DestroyMenu(menu);

  // A pair read from a damaged song, far past the device and the list:
  // named by its channel numbers, and no channel or master-direct item
  // claims it.
  t->inputPairPlus1 = 200;
  EXPECT_EQ(cellText(), "399+400 L");
  const HMENU damaged = CreatePopupMenu();
  RunInputSelectPopup(damaged);
  for (int32_t i = 0; i < 12; ++i)
    EXPECT_EQ(GetMenuState(damaged, UINT(i), MF_BYPOSITION) & MF_CHECKED, 0u) << i;
  DestroyMenu(damaged);
  t->inputPairPlus1 = 0;

  struct Case {
    const char* item;
    int32_t choice;
    bool masterDirect;
    int32_t pairPlus1;
    std::string cell;
  };
  const Case cases[] = {
      {"In 2", kTrackInputRight, false, 1, Driver::PairName(0) + " R"},
      {"L+R", kTrackInputBoth, false, 0, "L+R"},
      {"In 3", kTrackInputLeft, false, 2, Driver::PairName(2) + " L"},
      // The output master's pair is the track's output's: the stored one stays.
      {"Output Master Direct L+R", kTrackInputBoth, true, 2, "Output Master Direct L+R"},
  };
  // The popup opens with the checked item under the pointer: each case's
  // item is in view from where the case before leaves the check.
  for (const Case& c : cases) {
    gDocumentDirty = 0;
    const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(1));
    ASSERT_EQ(items.count(c.item), 1u) << c.item;
    PressChoosing(x, RowMiddle(1), items.at(c.item));
    EXPECT_EQ((t->stateFlags & kTrackStateDefaultBits) >> kTrackInputChoiceShift, c.choice) << c.item;
    EXPECT_EQ((t->stateFlags & kTrackStateRecordsMix) != 0, c.masterDirect) << c.item;
    EXPECT_EQ(t->inputPairPlus1, c.pairPlus1) << c.item;
    EXPECT_EQ(gDocumentDirty, 1) << c.item;
    EXPECT_EQ(cellText(), c.cell) << c.item;
  }

  // "None": no audio input, the track's lane back to notes, and the cell
  // shows the MIDI input the track records from.
  t->laneKind = 2;
  const std::map<std::string, POINT> items = ProbePopupAt(x, RowMiddle(1));
  PressChoosing(x, RowMiddle(1), items.at("None"));
  EXPECT_EQ((t->stateFlags & kTrackStateDefaultBits) >> kTrackInputChoiceShift, kTrackInputNone);
  EXPECT_EQ(t->laneKind, 0);
  EXPECT_EQ(cellText(), "All");
  // A MIDI track is offered its MIDI inputs alone.
  SelectTrackNumber(2);
  const HMENU midi = CreatePopupMenu();
  RunInputSelectPopup(midi);
  EXPECT_EQ(GetMenuItemCount(midi), 1);
  DestroyMenu(midi);
  gMidiInputList = nullptr;
}

}  // namespace
