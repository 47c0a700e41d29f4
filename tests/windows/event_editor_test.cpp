// The Event Editor on a real window of the headless window layer, over a
// 4/4 song at 384 clocks a quarter whose track holds one event of every
// kind: each row's cells as the list formats them, rows and header drawn,
// fields typed in place (Tab, Return, Escape, arrows) changing exactly that
// event in one undo step, values kept within their fields, the End row's
// time moving the track end instead of its terminator, the header's
// Insert, Goto Bar, Filter and track boxes, and scrolling.
#include "editors/event_editor_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_string_lists.h"
#include "midi/files/favourite_controllers.h"
#include "midi/files/program_names.h"
#include "model/program_name_lists.h"
#include "editors/controller_view_dialog.h"
#include "docs/window_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_views.h"
#include "editors/lane_events.h"
#include "editors/lane_kinds.h"
#include "editors/event_field_edit.h"
#include "editors/event_inserts.h"
#include "editors/event_dialog_hooks.h"
#include "editors/event_list_rows.h"
#include "editors/follow_views.h"
#include "editors/grid_snapping.h"
#include "editors/note_insertion.h"
#include "editors/scheme_drawing.h"
#include "editors/step_entry_values.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/time_code.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/track_names.h"
#include "model/undo_exchange.h"
#include "platform/memory.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/dialog_items.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/track_lists.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/drawing_fonts.h"
#include "ui/editor_slot_state.h"
#include "ui/window_records.h"
#include "ui/layout_sizes.h"
#include "ui/numeric_entry.h"
#include "windows/sections_window.h"
#include "windows/subsection_event_dialog.h"
#include "windows/window_keys.h"

namespace {

constexpr int32_t kBeat = 384, kBar = 4 * kBeat;
constexpr int32_t kRowHeight = 16;
constexpr int16_t kWidth = 640, kRows = 5;

int32_t TickOf(int32_t bar, int32_t beat, int32_t clock) { return 1 + (bar - 1) * kBar + (beat - 1) * kBeat + clock; }

template <typename Record>
void Append(std::vector<uint8_t>* bytes, const Record& r) {
  bytes->insert(bytes->end(), reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r) + sizeof r);
}

// A SysEx record of the message after F0 (F7 included), named.
std::vector<uint8_t> SysEx(int32_t time, const std::string& name, const std::vector<uint8_t>& message) {
  const int32_t padded = int32_t(message.size() + (message.size() & 1));
  const int32_t total = int32_t(sizeof(SysexMessageHead)) + padded + kSysexTailSize;
  SysexMessageHead head{};
  head.time = time;
  head.status = kEventKindSysex;
  head.totalSize = total;
  head.messageLength = uint32_t(message.size());
  head.name[0] = uint8_t(name.size());
  std::memcpy(head.name + 1, name.data(), name.size());
  std::vector<uint8_t> bytes;
  Append(&bytes, head);
  bytes.insert(bytes.end(), message.begin(), message.end());
  bytes.resize(bytes.size() + size_t(padded) - message.size(), 0);
  SysexEventTail tail{};
  tail.totalSize = total;
  tail.marker = kEventSysexMarker;
  Append(&bytes, tail);
  return bytes;
}

// The events of the track, one of every kind, in time order.
const NoteEvent kNote{TickOf(1, 1, 0), 0, uint8_t(kEventKindNote | 2), 60, 0x85, 40, 0, 0, kEventLongMarker, 192};
const ShortEvent kPoly{TickOf(1, 2, 0), 0, uint8_t(kEventKindPolyPressure | 0), 62, 33};
const ShortEvent kController{TickOf(1, 3, 5), 0, uint8_t(kEventKindController | 0), 7, 100};
const ShortEvent kProgram{TickOf(1, 4, 0), 0, uint8_t(kEventKindProgram | 0), 12, 0x80};
const ShortEvent kAftertouch{TickOf(2, 1, 0), 0, uint8_t(kEventKindChannelPressure | 0), 50, 0x80};
const ShortEvent kBend{TickOf(2, 2, 0), 0, uint8_t(kEventKindPitchBend | 0), 0, 64};
const NoteEvent kShortNote{TickOf(3, 1, 0), kEventSelected, uint8_t(kEventKindNote | 0), 64, 70, 64, 0, 0,
                           kEventLongMarker, 0};
const int32_t kSysExTime = TickOf(2, 3, 0);
const std::vector<uint8_t> kMessage = {0x7E, 0x7F, 0x09, 0x01, 0xF7};

std::string Text(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// A note's name as the program spells it in the current key.
std::string Name(int16_t pitch) {
  uint8_t name[32];
  return Text(FormatNoteName(name, pitch, 0));
}

class EventEditorTest : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("event_editor"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(2));
    gCurrentSection->sectionLength = 100000;
    gListRowHeight = kRowHeight;
    gDocHeader.eventListDisplay = 0;
    gEventViewFilter = kEventViewAll;
    SetAllControllersShown(true);
    SetCurrentTrackIndex(0);
    std::vector<uint8_t> bytes;
    Append(&bytes, kNote);
    Append(&bytes, kPoly);
    Append(&bytes, kController);
    Append(&bytes, kProgram);
    Append(&bytes, kAftertouch);
    Append(&bytes, kBend);
    const std::vector<uint8_t> sysex = SysEx(kSysExTime, "Reset", kMessage);
    bytes.insert(bytes.end(), sysex.begin(), sysex.end());
    Append(&bytes, kShortNote);
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
    SetTrackEndTick(TickOf(4, 1, 0));
    InvalidateEventListCache();
    const int32_t height = 3 * kRowHeight + 18 + kRows * kRowHeight;
    OpenListWindow("Event Editor", kKindEventEditor, kWidth, height, &gEventEditorWindow);
    gEventEdit = EventEditCopy{};
    gNumericEntry = NumericEntryState{};
    DrawnBy(PaintEventEditor);
  }
  void TearDown() override {
    gNumericEntry = NumericEntryState{};
    gEventEdit = EventEditCopy{};
    SongWindowFixture::TearDown();
  }

  // The records of the list, the end record last.
  static std::vector<std::vector<uint8_t>> Records() {
    std::vector<std::vector<uint8_t>> out;
    const EventBlock block = CurrentTrackEventBlock();
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    for (;;) {
      if (e->time == 0) {
        out.emplace_back(reinterpret_cast<uint8_t*>(e), reinterpret_cast<uint8_t*>(e) + kEventEndRecordSize);
        return out;
      }
      const int32_t size = CheckedEventLength(e, block.end);
      if (size == 0) return out;
      out.emplace_back(reinterpret_cast<uint8_t*>(e), reinterpret_cast<uint8_t*>(e) + size);
      e = EventAfter(e, size);
    }
  }
  static std::vector<std::string> Row(int32_t row) {
    const EventBlock block = CurrentTrackEventBlock();
    EventRowCells cells;
    FormatEventRow(reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(row)), &cells);
    std::vector<std::string> out;
    for (int column = kColumnBar; column < kEventListColumnCount; ++column) out.push_back(Text(cells.text[column]));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  static void Type(const std::string& text, uint8_t key) {
    for (char c : text) NumericEntryKey(uint8_t(c));
    NumericEntryKey(key);
  }
  // Types into a field and ends the edit with Return.
  static void Edit(int32_t row, int16_t column, const std::string& text) {
    ASSERT_TRUE(BeginEventFieldEdit(row, column));
    Type(text, kCharReturn);
    ASSERT_FALSE(IsEventFieldEditOpen());
  }
  // The shown rows whose events are selected.
  static std::vector<int32_t> SelectedRows() {
    std::vector<int32_t> rows;
    const EventBlock block = CurrentTrackEventBlock();
    for (int32_t row = 0; row < CountShownEvents(); ++row)
      if ((reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(row))->flags & kEventSelected) != 0)
        rows.push_back(row);
    return rows;
  }
  // A pitch field open on the row shows the pitch, changing only the copy;
  // Return writes it as one undo step (a note's spelling cleared). The row
  // is then put back as it was before the test.
  static void ExpectPitchWrittenByReturn(int32_t row, int32_t pitch, const std::vector<std::vector<uint8_t>>& start,
                                         const std::vector<std::vector<uint8_t>>& before) {
    ASSERT_TRUE(IsEventFieldEditOpen());
    EXPECT_EQ(gEventEdit.column, kColumnValue1);
    EXPECT_EQ(Text(gNumericEntry.text), Name(int16_t(pitch)));
    EXPECT_EQ(start, Records());  // the copy only, until the row is written
    NumericEntryKey(kCharReturn);
    std::vector<std::vector<uint8_t>> expected = start;
    expected[size_t(row)][offsetof(ShortEvent, data1)] = uint8_t(pitch);
    if (row == 0) expected[0][offsetof(TrackEvent, flags)] &= uint8_t(~kSpellingMask);
    EXPECT_EQ(Records(), expected);
    UndoLastStep();
    EXPECT_EQ(Records(), start);
    // (the undo step gave the track its list back in another block)
    auto* event = reinterpret_cast<ShortEvent*>(CurrentTrackEventBlock().start + ShownEventOffset(row));
    std::memcpy(event, before[size_t(row)].data(), sizeof *event);
  }
  template <typename Record>
  static std::vector<uint8_t> Bytes(const Record& r) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r + 1));
  }
};

TEST_F(EventEditorTest, EveryKindShowsItsFields) {
  const std::vector<std::vector<std::string>> expected = {
      {"1", "01", "000", "RNote", "3", Name(60), "5", "40", "192"},
      {"1", "02", "000", "PAft", "1", Name(62), "33"},
      {"1", "03", "005", "Ctrl", "1", "7", "100"},
      {"1", "04", "000", "Pgm ", "1", "12"},
      {"2", "01", "000", "AftT", "1", "50"},
      {"2", "02", "000", "PitB", "1", "0"},
      {"2", "03", "000", "SysEx", "", "Reset (6)"},
      {"3", "01", "000", "Note", "1", Name(64), "70", "64", "..."},
      {"4", "01", "000", "End\xC2\xA0\xC2\xA0"},
  };
  ASSERT_EQ(CountShownEvents(), int32_t(expected.size()) - 1);
  for (size_t row = 0; row < expected.size(); ++row) {
    SCOPED_TRACE(row);
    std::vector<std::string> cells = Row(int32_t(row));
    // Bar, beat and clock are the first three cells: drop the two collapsed ones.
    cells.erase(cells.begin() + 3, cells.begin() + 5);
    EXPECT_EQ(cells, expected[row]);
  }
  // The selection mark belongs to the selected note alone.
  EventRowCells cells;
  const EventBlock block = CurrentTrackEventBlock();
  FormatEventRow(reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(7)), &cells);
  EXPECT_TRUE(cells.selected);
  FormatEventRow(reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(0)), &cells);
  EXPECT_FALSE(cells.selected);
}

TEST_F(EventEditorTest, ThePaintDrawsTheHeaderAndTheRows) {
  const std::vector<std::string> drawn = DrawnBy(PaintEventEditor);
  for (const char* text : {"Insert", "Filter", "Goto Bar", "Bar", "Beat", "Clock", "Event ", "RNote", "PAft", "Ctrl",
                           "192"}) {
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text;
  }
  // The last rows, scrolled to.
  ScrollEventList(kEventScrollPageDown);
  ScrollEventList(kEventScrollPageDown);
  const std::vector<std::string> last = DrawnBy(PaintEventEditor);
  for (const char* text : {"Reset (6)", "End\xC2\xA0\xC2\xA0", "..."})
    EXPECT_NE(std::find(last.begin(), last.end(), text), last.end()) << text;
  // The track box names the track by its number.
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const std::string& s) { return s.rfind("Track# 1", 0) == 0; }));
  // An empty track shows its End row alone, at 1:01:000 when it has no end.
  gCurrentTrack->eventList = 0;
  std::vector<uint8_t> none;
  ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, none));
  SetTrackEndTick(0);
  InvalidateEventListCache();
  EXPECT_EQ(CountShownEvents(), 0);
  std::vector<std::string> end = Row(0);
  end.erase(end.begin() + 3, end.begin() + 5);
  EXPECT_EQ(end, (std::vector<std::string>{"1", "01", "000", "End\xC2\xA0\xC2\xA0"}));
}

TEST_F(EventEditorTest, TypedFieldsChangeExactlyTheirEventInOneUndoStep) {
  struct Case {
    const char* what;
    int32_t row;
    int16_t column;
    std::string typed;
    int32_t record;  // the record that changes, by index
    std::vector<std::pair<int, uint8_t>> bytes;  // its bytes after the edit
  };
  const std::vector<Case> cases = {
      {"note channel", 0, kColumnChannel, "16", 0, {{5, 0x9F}}},
      {"note pitch", 0, kColumnValue1, "72", 0, {{6, 72}}},
      {"velocity keeps its top bit", 0, kColumnValue2, "10", 0, {{7, 0x8A}}},
      {"release velocity", 0, kColumnValue3, "99", 0, {{8, 99}}},
      {"duration", 0, kColumnLength, "1000", 0, {{12, 1000 & 0xFF}, {13, 1000 >> 8}}},
      {"a velocity above 127 is kept at 127", 0, kColumnValue2, "300", 0, {{7, 0x80 | 127}}},
      {"poly value", 1, kColumnValue2, "5", 1, {{7, 5}}},
      {"controller number", 2, kColumnValue1, "10", 2, {{6, 10}}},
      {"controller value", 2, kColumnValue2, "0", 2, {{7, 0}}},
      {"program", 3, kColumnValue1, "99", 3, {{6, 99}}},
      {"after touch", 4, kColumnValue1, "127", 4, {{6, 127}}},
      {"bend lowest", 5, kColumnValue1, "-8192", 5, {{6, 0}, {7, 0}}},
      {"bend highest", 5, kColumnValue1, "8191", 5, {{6, 127}, {7, 127}}},
      {"bend centre", 5, kColumnValue1, "0", 5, {{6, 0}, {7, 64}}},
      {"bend beyond its range", 5, kColumnValue1, "9000", 5, {{6, 127}, {7, 127}}},
      {"clock within its beat", 2, kColumnClock, "9", 2, {{0, uint8_t(TickOf(1, 3, 9))}}},
  };
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit(c.row, c.column, c.typed);
    std::vector<std::vector<uint8_t>> expected = before;
    for (const auto& [index, value] : c.bytes) expected[size_t(c.record)][size_t(index)] = value;
    EXPECT_EQ(Records(), expected);
    UndoLastStep();
    EXPECT_EQ(Records(), before);
  }
}

// In SMPTE mode a time is typed as hours, minutes, seconds, frames and
// subframes, Tab walking them: the time code less the song's offset becomes
// the tick through the tempo. At 120.0 BPM, 384 clocks a quarter and 30
// frames of 80 subframes a second, a clock lasts 2400 x 0.5 / 384 = 3.125
// subframes. A time before the song's start stops at its first tick.
TEST_F(EventEditorTest, TimesAreTypedAsTimeCodeInSmpteMode) {
  constexpr double kSubframesPerClock = 2400 * 0.5 / 384;
  constexpr int32_t kHour = 3600 * 2400;
  struct Case {
    const char* what;
    int32_t offset;
    std::vector<std::string> typed;  // hours, minutes, seconds, frames, subframes
    int32_t subframes;               // the time code the fields make
  };
  const Case cases[] = {
      {"seconds and frames", 0, {"0", "0", "2", "15", "0"}, (2 * 30 + 15) * 80},
      {"subframes", 0, {"0", "0", "0", "0", "25"}, 25},
      {"an hour's offset", kHour, {"1", "0", "2", "15", "0"}, kHour + (2 * 30 + 15) * 80},
      {"before the offset", kHour, {"0", "0", "0", "0", "0"}, 0},
  };
  gDocHeader.eventListDisplay = 1;
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gTimecodeOffset = c.offset;
    ASSERT_TRUE(BeginEventFieldEdit(2, kColumnBar));  // the controller
    for (size_t i = 0; i < c.typed.size(); ++i) Type(c.typed[i], i + 1 < c.typed.size() ? kCharTab : kCharReturn);
    ASSERT_FALSE(IsEventFieldEditOpen());
    const int32_t wanted = std::max(1, 1 + int32_t((c.subframes - c.offset) / kSubframesPerClock));
    int32_t found = -1;
    for (const auto& record : Records()) {
      const auto* e = reinterpret_cast<const ShortEvent*>(record.data());
      if (e->time != 0 && (e->status & 0xF0) == kEventKindController) found = e->time;
    }
    EXPECT_EQ(found, wanted);
    UndoLastStep();
    EXPECT_EQ(Records(), before);
  }
  gTimecodeOffset = 0;
  gDocHeader.eventListDisplay = 0;
}

// Over a row the help tag names what the column under the pointer holds
// for the row's kind; the time columns are hours, minutes and seconds in
// SMPTE mode. The End row has tags only for its time, and past the last
// column there is none.
TEST_F(EventEditorTest, HelpTagsNameTheColumnUnderThePointer) {
  struct Case {
    int32_t row;
    int16_t column;
    bool smpte;
    const char* tag;  // null: no tag
  };
  const int32_t endRow = CountShownEvents();
  const Case cases[] = {
      {0, kColumnMark, false, "Click to select event"},
      {0, kColumnBar, false, "Bar"},
      {0, kColumnClock, false, "Clock"},
      {0, kColumnBar, true, "Hour"},
      {0, kColumnBeat, true, "Minute"},
      {0, kColumnFrames, true, "Frame"},
      {0, kColumnSubframes, true, "Bits"},
      {0, kColumnLabel, false, "Event type"},
      {0, kColumnChannel, false, "Channel"},
      {0, kColumnValue1, false, "Pitch"},
      {0, kColumnValue2, false, "On velocity"},
      {0, kColumnValue3, false, "Off velocity"},
      {0, kColumnLength, false, "Duration (in clocks)"},
      {1, kColumnValue1, false, "Pitch"},  // poly after touch
      {1, kColumnValue2, false, "Value"},
      {2, kColumnValue1, false, "Controller"},
      {2, kColumnValue2, false, "Value"},
      {3, kColumnValue1, false, "Value"},  // a program
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column) + (c.smpte ? " smpte" : ""));
    gDocHeader.eventListDisplay = c.smpte ? 1 : 0;
    LayoutEventListColumns();  // as switching the time display does
    Rect cell{};
    ASSERT_TRUE(EventCellRect(c.row, c.column, &cell));
    HelpTagRecord record{};
    ASSERT_TRUE(GetEventEditorHelpTag({int16_t(cell.top + 1), int16_t(cell.left + 1)}, &record));
    EXPECT_EQ(Text(record.title), c.tag);
    EXPECT_EQ(record.stringList, kEventListHelpTags);
  }
  gDocHeader.eventListDisplay = 0;
  LayoutEventListColumns();
  HelpTagRecord record{};
  Rect cell{};
  ASSERT_TRUE(EventCellRect(0, kColumnLength, &cell));
  EXPECT_FALSE(GetEventEditorHelpTag({int16_t(cell.top + 1), int16_t(cell.right + 1)}, &record)) << "past the last column";
  RevealEventRow(endRow);
  ASSERT_TRUE(EventCellRect(endRow, kColumnLabel, &cell));
  EXPECT_FALSE(GetEventEditorHelpTag({int16_t(cell.top + 1), int16_t(cell.left + 1)}, &record)) << "the End row's label";
  ASSERT_TRUE(EventCellRect(endRow, kColumnBar, &cell));
  EXPECT_TRUE(GetEventEditorHelpTag({int16_t(cell.top + 1), int16_t(cell.left + 1)}, &record));
  EXPECT_EQ(Text(record.title), "Bar");
}

TEST_F(EventEditorTest, EscapeLeavesTheEventAndTabWalksTheFields) {
  const std::vector<std::vector<uint8_t>> before = Records();
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue2));
  Type("1", kCharEscape);
  EXPECT_FALSE(IsEventFieldEditOpen());
  EXPECT_EQ(Records(), before);

  // Tab moves along the note's fields, each value kept in the copy; the
  // last field's Tab writes the row and opens the next row's first field.
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue2));
  Type("20", kCharTab);
  EXPECT_EQ(gEventEdit.column, kColumnValue3);
  Type("21", kCharTab);
  EXPECT_EQ(gEventEdit.column, kColumnLength);
  EXPECT_EQ(Records(), before);
  Type("22", kCharTab);
  EXPECT_TRUE(IsEventFieldEditOpen());
  EXPECT_EQ(gEventEdit.column, kColumnBar);
  EXPECT_EQ(ShownRowOfOffset(gEventEdit.offset), 1);
  NumericEntryKey(kCharReturn);
  const std::vector<std::vector<uint8_t>> edited = Records();
  const auto* note = reinterpret_cast<const NoteEvent*>(edited[0].data());
  EXPECT_EQ(note->velocity, 0x80 | 20);
  EXPECT_EQ(note->releaseVelocity, 21);
  EXPECT_EQ(note->duration, 22);
  UndoLastStep();
  EXPECT_EQ(Records(), before);

  // Down keeps the column on the next row.
  ASSERT_TRUE(BeginEventFieldEdit(1, kColumnValue2));
  NumericEntryKey(kCharDown);
  EXPECT_EQ(ShownRowOfOffset(gEventEdit.offset), 2);
  EXPECT_EQ(gEventEdit.column, kColumnValue2);
  NumericEntryKey(kCharEscape);
  EXPECT_EQ(Records(), before);
}

TEST_F(EventEditorTest, ANoteMovedInTimeIsSortedAgainInOneUndoStep) {
  const std::vector<std::vector<uint8_t>> before = Records();
  Edit(0, kColumnBar, "2");
  const std::vector<std::vector<uint8_t>> after = Records();
  ASSERT_EQ(after.size(), before.size());
  // The note now sits after the program change at bar 1 and before bar 2's
  // after touch... which is at the same tick: after the events at its tick.
  NoteEvent moved = kNote;
  moved.time = TickOf(2, 1, 0);
  std::vector<std::vector<uint8_t>> expected = {before[1], before[2], before[3], before[4], Bytes(moved)};
  expected.insert(expected.end(), before.begin() + 5, before.end());
  EXPECT_EQ(after, expected);
  UndoLastStep();
  EXPECT_EQ(Records(), before);
}

TEST_F(EventEditorTest, TheEndRowsTimeMovesTheTrackEndAndKeepsTheTerminator) {
  const int32_t endRow = CountShownEvents();
  const size_t records = Records().size();
  Edit(endRow, kColumnBar, "20");
  EXPECT_EQ(GetTrackEndTick(), TickOf(20, 1, 0));
  std::vector<std::vector<uint8_t>> after = Records();
  ASSERT_EQ(after.size(), records);
  EXPECT_EQ(reinterpret_cast<const TrackEvent*>(after.back().data())->time, 0);
  // The end never goes before the last event.
  Edit(endRow, kColumnBar, "1");
  EXPECT_GT(GetTrackEndTick(), kShortNote.time);
  EXPECT_EQ(Records().size(), records);
}

TEST_F(EventEditorTest, TheFilterShowsOnlyTheKindsChosen) {
  ApplyViewFilterChoice(kFilterController, 0);
  EXPECT_EQ(CountShownEvents(), 7);
  EXPECT_FALSE(IsControllerShown(7));
  ApplyViewFilterChoice(kFilterController, 0);
  EXPECT_TRUE(IsControllerShown(7));
  // Option: only controllers.
  ApplyViewFilterChoice(kFilterController, kModifierOption);
  EXPECT_EQ(CountShownEvents(), 1);
  EXPECT_EQ(Row(0)[5], "Ctrl");
  EXPECT_EQ(Row(1)[5], "End\xC2\xA0\xC2\xA0");
  // Shift: all but notes.
  ApplyViewFilterChoice(kFilterNote, kModifierShift);
  EXPECT_EQ(CountShownEvents(), 6);
  EXPECT_EQ(Row(0)[5], "PAft");
  // A hidden event is no longer selected.
  const std::vector<std::vector<uint8_t>> records = Records();
  const auto* note = reinterpret_cast<const NoteEvent*>(records[7].data());
  EXPECT_EQ(note->flags & kEventSelected, 0);
}

TEST_F(EventEditorTest, InsertPutsEachKindAtTheRangeStart) {
  struct Case {
    int16_t entry;
    std::vector<std::string> cells;  // label onwards
  };
  const std::vector<Case> cases = {
      {kEntryNote, {"Note", "1", Name(60), "75", "64"}},
      {kEntryNote + 1, {"PAft", "1", Name(60), "0"}},
      {kEntryNote + 2, {"Ctrl", "1", "7", "0"}},
      {kEntryNote + 3, {"Pgm ", "1", "0"}},
      {kEntryNote + 4, {"AftT", "1", "0"}},
      {kEntryNote + 5, {"PitB", "1", "0"}},
      {kEntrySysEx, {"SysEx", "", "SysEx (3)"}},
  };
  gSelectionStartTick = TickOf(10, 2, 0);
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    InsertEventFromEditor(c.entry);
    const int32_t row = ShownRowAtTime(gSelectionStartTick);
    std::vector<std::string> cells = Row(row);
    EXPECT_EQ((std::vector<std::string>{cells[0], cells[1], cells[2]}), (std::vector<std::string>{"10", "02", "000"}));
    cells.erase(cells.begin(), cells.begin() + 5);
    if (c.entry == kEntryNote) cells.resize(5);
    EXPECT_EQ(cells, c.cells);
    UndoLastStep();
    EXPECT_EQ(Records(), before);
  }
}

// Insert Note gives the note the grid's length times the legato percent,
// truncated; a note that leaves 0 inserts nothing and leaves no undo step:
// the next Undo takes back the step before it.
TEST_F(EventEditorTest, InsertNoteOfNoLengthInsertsNothingAndLeavesNoUndoStep) {
  struct KeptGrid {
    float barGrid = gBarGridStep;
    int32_t quantize = gQuantizeLength;
    int16_t legato = gStepLegatoPercent;
    ~KeptGrid() {
      gBarGridStep = barGrid;
      gQuantizeLength = quantize;
      gStepLegatoPercent = legato;
    }
  } const kept;
  constexpr int32_t kSixteenth = kBeat / 4;
  gBarGridStep = 0.0F;
  gQuantizeLength = kSixteenth;
  gSelectionStartTick = TickOf(10, 2, 0);
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const int16_t legato : {100, 50, 2, 1}) {
    SCOPED_TRACE(legato);
    gStepLegatoPercent = legato;
    const int32_t length = int32_t(kSixteenth * legato / 100.0);
    InsertEventFromEditor(kEntryNote + 2);  // a controller: a step to fall back to
    const std::vector<std::vector<uint8_t>> withController = Records();
    ASSERT_EQ(withController.size(), before.size() + 1);
    InsertEventFromEditor(kEntryNote);
    const NoteEvent* note = FindNoteInCurrentTrack(gSelectionStartTick, 60);
    if (length == 0) {
      EXPECT_EQ(note, nullptr);
      EXPECT_EQ(Records(), withController);
    } else {
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->duration, length);
      UndoLastStep();
      EXPECT_EQ(Records(), withController);
    }
    UndoLastStep();
    EXPECT_EQ(Records(), before);
  }
}

TEST_F(EventEditorTest, GotoBarTrackBoxAndScrolling) {
  GotoBarFromEventEditor(2);
  EXPECT_EQ(EventListFirstRow(), 4);
  GotoBarFromEventEditor(1);
  EXPECT_EQ(EventListFirstRow(), 0);
  // Page down moves by the visible rows less one, as far as the End row.
  const int32_t visible = VisibleEventRows();
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 9);
  ScrollEventList(kEventScrollLineDown);
  EXPECT_EQ(EventListFirstRow(), 1);
  ScrollEventList(kEventScrollPageDown);
  EXPECT_EQ(EventListFirstRow(), std::min(1 + visible - 1, 9 - visible));
  ScrollEventList(kEventScrollPageDown);
  EXPECT_EQ(EventListFirstRow(), 9 - visible);
  ScrollEventList(kEventScrollPageUp);
  ScrollEventList(kEventScrollPageUp);
  ScrollEventList(kEventScrollLineUp);
  EXPECT_EQ(EventListFirstRow(), 0);

  // The second track's list.
  SetCurrentTrackIndex(1);
  std::vector<uint8_t> bytes;
  Append(&bytes, kController);
  ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  SetCurrentTrackIndex(0);
  ShowTrackInEventEditor(GetTrackByIndex(1)->number);
  EXPECT_EQ(CountShownEvents(), 1);
  EXPECT_EQ(Row(0)[5], "Ctrl");
}

// A subsection row's name opens the subsection's dialog on the event
// clicked.
TEST_F(EventEditorTest, ASubsectionRowsNameOpensItsDialog) {
  ASSERT_EQ(AddSection(), noErr);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(1);
  std::vector<uint8_t> bytes;
  Append(&bytes, kController);
  ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  ASSERT_EQ(DropSectionIntoEditor(1, TickOf(3, 2, 0), true), noErr);
  SetCurrentTrackIndex(0);
  ShowTrackInEventEditor(GetTrackByIndex(1)->number);
  ASSERT_EQ(CountShownEvents(), 2);
  std::vector<std::string> start;
  AnswerLiveDialog(kSubsectionEventDialog, [&start](HWND dialog) {
    for (int32_t item = kSubsectionStartItem; item < kSubsectionStartItem + 3; ++item) {
      char text[16];
      GetDlgItemText(dialog, item, text, int32_t(sizeof text));
      start.push_back(text);
    }
    return kItemCancel;
  });
  Rect cell;
  ASSERT_TRUE(EventCellRect(1, kColumnValue1, &cell));
  PlacePress(cell.left + 2, cell.top + 2, 0, 1000);
  ClickEventEditor();
  EXPECT_EQ(start, (std::vector<std::string>{"3", "2", "0"}));
}

// Following the song: the arrow marks the row of the first event at or
// after the song tick, and the list scrolls to bring that row first when
// it is out of view, unless following is off or a value is being typed.
TEST_F(EventEditorTest, ThePlayArrowFollowsTheSongPosition) {
  std::vector<int32_t> times;
  for (const std::vector<uint8_t>& r : Records()) {
    const int32_t time = reinterpret_cast<const TrackEvent*>(r.data())->time;
    if (time != 0) times.push_back(time);
  }
  const int32_t rows = int32_t(times.size()) + 1, visible = VisibleEventRows();
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, rows);
  auto rowAt = [&](int32_t tick) {
    return int32_t(std::count_if(times.begin(), times.end(), [&](int32_t t) { return t < tick; }));
  };
  std::vector<int32_t> ticks = {1};
  for (int32_t t : times) {
    ticks.push_back(t);
    ticks.push_back(t + 1);
  }
  ticks.push_back(times.back() + kBar);

  const uint8_t savedFollow = gFollowPlayback;
  gFollowPlayback = kFollowFront;
  ChooseFollowView();
  ASSERT_EQ(gFollowHandler, FollowEventListPlayPosition);
  int32_t first = EventListFirstRow(), marked = EventListPlayRow();
  ASSERT_EQ(first, 0);
  ASSERT_EQ(marked, -1);
  for (int32_t tick : ticks) {
    gTickCount.store(tick);
    const int32_t row = rowAt(tick);
    const bool outOfView = row < first || row >= first + visible;
    if (outOfView) first = std::min(row, rows - visible);
    EXPECT_EQ(FollowEventListPlayPosition(), outOfView || row != marked) << tick;
    marked = row;
    EXPECT_EQ(EventListPlayRow(), row) << tick;
    EXPECT_EQ(EventListFirstRow(), first) << tick;
  }
  // Back at the start: the list turns back to the first row, through the
  // idle pass's step.
  gTickCount.store(1);
  RunFollowViewIdle();
  EXPECT_EQ(EventListPlayRow(), 0);
  EXPECT_EQ(EventListFirstRow(), 0);

  // Following off: the arrow moves, the list stays.
  gFollowPlayback = 0;
  gTickCount.store(times.back());
  EXPECT_TRUE(FollowEventListPlayPosition());
  EXPECT_EQ(EventListPlayRow(), rowAt(times.back()));
  EXPECT_EQ(EventListFirstRow(), 0);
  // A value being typed keeps the list where it is.
  gFollowPlayback = kFollowFront;
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue2));
  EXPECT_FALSE(FollowEventListPlayPosition());
  EXPECT_EQ(EventListFirstRow(), 0);
  CancelEventEdit();
  // Taken away when playback stops.
  ClearEventListPlayArrow();
  EXPECT_EQ(EventListPlayRow(), -1);
  // Other rows (another filter, another track) leave no arrow on a row of
  // the old ones; the next step marks the row anew.
  gTickCount.store(1);
  EXPECT_TRUE(FollowEventListPlayPosition());
  ApplyViewFilterChoice(kFilterController, 0);
  EXPECT_EQ(EventListPlayRow(), -1);
  EXPECT_TRUE(FollowEventListPlayPosition());
  EXPECT_EQ(EventListPlayRow(), 0);
  ShowTrackInEventEditor(GetTrackByIndex(1)->number);
  EXPECT_EQ(EventListPlayRow(), -1);
  gFollowHandler = nullptr;
  gFollowPlayback = savedFollow;
  gTickCount.store(0);
}

// A double click in the selection column opens the Graphic Editor at the
// event instead of acting as a second press: command-clicks toggle a row's
// selection, and the second press of a double click toggles nothing.
TEST_F(EventEditorTest, ADoubleClickInTheSelectionColumnIsNoSecondPress) {
  const uint32_t doubleClick = GetDoubleClickTime();
  struct Case {
    const char* name;
    int32_t secondRow;
    uint32_t gap;
    bool firstSelected, secondSelected;
  };
  const Case cases[] = {
      {"double click", 0, 1, true, true},
      {"presses too far apart", 0, doubleClick + 1, false, false},
      {"two rows", 1, 1, true, true},
  };
  auto selected = [](int32_t row) {
    const EventBlock block = CurrentTrackEventBlock();
    return (reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(row))->flags & kEventSelected) != 0;
  };
  auto press = [this](int32_t row, uint32_t when) {
    Rect cell;
    ASSERT_TRUE(EventCellRect(row, kColumnMark, &cell));
    PlacePress(cell.left + 1, cell.top + 2, kModifierCommand, when);
    ClickEventEditor();
  };
  uint32_t when = 1000;
  for (const Case& c : cases) {
    for (int32_t row = 0; row < 2; ++row) {
      const EventBlock block = CurrentTrackEventBlock();
      reinterpret_cast<TrackEvent*>(block.start + ShownEventOffset(row))->flags &= uint8_t(~kEventSelected);
    }
    ASSERT_NO_FATAL_FAILURE(press(0, when));
    ASSERT_NO_FATAL_FAILURE(press(c.secondRow, when + c.gap));
    EXPECT_EQ(selected(0), c.firstSelected) << c.name;
    EXPECT_EQ(selected(c.secondRow), c.secondSelected) << c.name;
    when += 10 * doubleClick;
  }
}

// A double click on a row's mark opens the Graphic Editor on the current
// track's pane in the lane that draws the event, the view at the event's
// bar: a poly after touch in its key's lane, a controller in its number's,
// a program, after touch and pitch bend in theirs, a note and a SysEx
// event in the notes.
TEST_F(EventEditorTest, ADoubleClickOnARowsMarkOpensTheGraphicEditorAtTheEvent) {
  WindowRecord editor{};
  editor.window = CreateWindowEx(0, "Static", "Editor", WS_POPUP, 40, 30, 500, 300, 0, 0, 0, nullptr);
  editor.port = TbPortCreateForWindow(editor.window, nullptr, 0);
  editor.kind = kKindGraphicEditor;
  gGraphicEditorWindow = &editor;
  const EditorsHooks savedHooks = gEditors;
  static int32_t scrollValue = 0;
  gEditors.GetEditorScrollValue = [] { return scrollValue; };
  gEditors.SetEditorScrollValue = [](int32_t value) { scrollValue = value; };
  // The view's scroll value counts ticks.
  const int16_t savedUnit = gRulerUnit;
  gRulerUnit = kRulerTicks;
  // Two panes: the first shows the other track, the second this one.
  const int32_t otherTrack = GetTrackByIndex(1)->number;
  for (int16_t pane = 0; pane < 2; ++pane) {
    EditorTrackSlot* slot = EditorSlotAt(pane);
    ASSERT_NE(slot, nullptr);
    *slot = EditorTrackSlot{};
    slot->trackNumber = uint8_t(pane == 0 ? otherTrack : gCurrentTrackNumber);
    slot->slotKind = kSlotTrack;
    slot->laneKind = kLaneNotes;
  }
  gEditorTrackSlotCount = 2;
  gCurrentEditorTrackSlot = 0;
  struct Case {
    int32_t row;
    uint8_t lane;
    int16_t parameter;  // -1: not looked at
    int32_t bar;
  };
  const Case cases[] = {
      {1, kLanePolyAfterTouch, 62, 1}, {2, kLaneController, 7, 1}, {3, kLaneProgramChange, -1, 1},
      {4, kLaneAfterTouch, -1, 2},     {5, kLanePitchBend, -1, 2},  {6, kLaneNotes, -1, 2},
      {0, kLaneNotes, -1, 1},
  };
  uint32_t when = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    gCurrentEditorTrackSlot = 0;
    scrollValue = 0;
    gViewStartTick = 0;
    SetEventListFirstRow(c.row >= kRows ? c.row - kRows + 1 : 0);
    Rect cell;
    ASSERT_TRUE(EventCellRect(c.row, kColumnMark, &cell));
    for (int press = 0; press < 2; ++press) {
      PlacePress(cell.left + 1, cell.top + 2, 0, when + uint32_t(press));
      ClickEventEditor();
    }
    when += 10 * GetDoubleClickTime();
    EXPECT_EQ(gCurrentEditorTrackSlot, 1);
    const EditorTrackSlot shown = EditorSlotEntry(1);
    EXPECT_EQ(shown.trackNumber, gCurrentTrackNumber);
    EXPECT_EQ(shown.laneKind, c.lane);
    if (c.parameter >= 0) EXPECT_EQ(shown.parameter, c.parameter);
    EXPECT_EQ(gViewStartTick, TickOf(c.bar, 1, 0));
  }
  EXPECT_EQ(EditorSlotEntry(0).trackNumber, otherTrack);
  // The conductor's lanes: the tempo's pane becomes current when there is
  // one; with no master pane only the view moves.
  EditorSlotAt(0)->slotKind = kSlotTempo;
  OpenGraphicEditorAtEvent(nullptr, kLaneTempo, TickOf(3, 2, 7));
  EXPECT_EQ(gCurrentEditorTrackSlot, 0);
  EXPECT_EQ(gViewStartTick, TickOf(3, 1, 0));
  OpenGraphicEditorAtEvent(nullptr, kLaneMasterVolume, TickOf(2, 4, 0));
  EXPECT_EQ(gCurrentEditorTrackSlot, 0);
  EXPECT_EQ(EditorSlotEntry(1).laneKind, kLaneNotes);
  EXPECT_EQ(gViewStartTick, TickOf(2, 1, 0));
  gEditors = savedHooks;
  gRulerUnit = savedUnit;
  if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
  gEditorTrackSlots = 0;
  gEditorTrackSlotCount = 0;
  gCurrentEditorTrackSlot = 0;
  gGraphicEditorWindow = nullptr;
  TbPortDisposeForWindow(editor.port);
  DestroyWindow(editor.window);
}

// A pitch is typed as a note name (any case, with its accidentals) or as a
// number; a note keeps the spelling typed. With middle C as C4 the pitch of
// a name is 12 x (octave + 1) + its pitch class, folded into 0..127 by
// whole octaves.
TEST_F(EventEditorTest, PitchesAreTypedAsNoteNames) {
  const uint8_t savedOptions = gNoteNameOptions;
  gNoteNameOptions = uint8_t(gNoteNameOptions | kNoteNameMiddleCIsC4);
  auto pitchOf = [](int32_t pitchClass, int32_t octave) {
    int32_t pitch = 12 * (octave + 1) + pitchClass;
    while (pitch > 127) pitch -= 12;
    return pitch;
  };
  struct Case {
    const char* typed;
    int32_t row;        // 0 the note, 1 the poly after touch
    int32_t pitch;      // -1: unchanged
    int16_t spelling;   // the note's, in its flags
  };
  const std::vector<Case> cases = {
      {"D#5", 0, pitchOf(3, 5), kSpellSharp},   {"Eb5", 0, pitchOf(3, 5), kSpellFlat},
      {"c-1", 0, pitchOf(0, -1), kSpellByKey},  {"G9", 0, pitchOf(7, 9), kSpellByKey},
      {"B9", 0, pitchOf(11, 9), kSpellByKey},   {"Dbb4", 0, pitchOf(0, 4), kSpellDoubleFlat},
      {"72", 0, 72, kSpellByKey},               {"A#4", 1, pitchOf(10, 4), kSpellByKey},
      {"", 0, -1, kSpellByKey},
  };
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Edit(c.row, kColumnValue1, c.typed);
    std::vector<std::vector<uint8_t>> expected = before;
    if (c.pitch >= 0) {
      expected[size_t(c.row)][6] = uint8_t(c.pitch);
      if (c.row == 0) expected[0][4] = uint8_t((expected[0][4] & ~kSpellingMask) | c.spelling << kSpellingShift);
    }
    EXPECT_EQ(Records(), expected);
    if (c.pitch < 0) continue;
    // The row spells the pitch as it was typed.
    if (c.row == 0) EXPECT_EQ(Row(0)[7], Text(FormatNoteName(nullptr, int16_t(c.pitch), c.spelling)));
    UndoLastStep();
    EXPECT_EQ(Records(), before);
  }
  // The field opens on the name the row shows.
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue1));
  EXPECT_EQ(Text(gNumericEntry.text), Name(60));
  NumericEntryKey(kCharEscape);
  gNoteNameOptions = savedOptions;
}

// A controller the instrument's names name shows its name across columns
// 8-10 and its value in column 11, which Tab reaches and typing edits;
// an unnamed one keeps its number and value side by side.
TEST_F(EventEditorTest, NamedControllersShowTheirNames) {
  ASSERT_EQ(CopyControllerNames(0, &gControllerNames), noErr);
  const uint8_t volume[] = "\x06Volume";
  ASSERT_EQ(SetPStringListItem(gControllerNames, kController.data1, volume), noErr);
  InvalidateEventListCache();
  std::vector<std::string> cells = Row(2);
  cells.erase(cells.begin() + 3, cells.begin() + 5);
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "03", "005", "Ctrl", "1", "Volume", "", "", "100"}));
  EventRowCells row;
  const EventBlock block = CurrentTrackEventBlock();
  FormatEventRow(reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(2)), &row);
  EXPECT_EQ(row.spanTo[kColumnValue1], kColumnValue3);

  const std::vector<std::vector<uint8_t>> before = Records();
  ASSERT_TRUE(BeginEventFieldEdit(2, kColumnValue1));
  Type("", kCharTab);
  EXPECT_EQ(gEventEdit.column, kColumnLength);
  Type("33", kCharReturn);
  std::vector<std::vector<uint8_t>> expected = before;
  expected[2][7] = 33;
  EXPECT_EQ(Records(), expected);
  UndoLastStep();
  EXPECT_EQ(Records(), before);
  // Another number, without a name: the value goes back beside it.
  Edit(2, kColumnValue1, "10");
  cells = Row(2);
  cells.erase(cells.begin() + 3, cells.begin() + 5);
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "03", "005", "Ctrl", "1", "10", "100"}));
  UndoLastStep();
  TbHandleDispose(gControllerNames);
  gControllerNames = 0;
}

// With program names for the track's destination, a program row's number
// is chosen from the names (one undo step), and Insert's Bank Select puts
// the list's bank select and the program chosen at the range start, one
// undo step for all three events.
TEST_F(EventEditorTest, ProgramsAreChosenByNameWithTheirBank) {
  constexpr uint16_t kBank = 2 * 128 + 5;
  constexpr int32_t kChosen = 40;
  GetTrackDestination();
  int32_t list = -1;
  const uint8_t listName[] = "\x06" "Bank 2";
  ASSERT_FALSE(AddProgramNameEntry(0xFFFF, &list, listName));
  ASSERT_EQ(SetStandardBankSelect(list, kBank), noErr);
  const EventDialogHooks saved = gEventDialogs;
  std::vector<std::pair<int32_t, int32_t>> asked;
  static std::vector<std::pair<int32_t, int32_t>>* sAsked;
  sAsked = &asked;
  gEventDialogs.ChooseProgramByName = [](int32_t entry, int32_t program) {
    sAsked->emplace_back(entry, program);
    return kChosen;
  };

  const std::vector<std::vector<uint8_t>> before = Records();
  Rect cell;
  ASSERT_TRUE(EventCellRect(3, kColumnValue1, &cell));
  PlacePress(cell.left + 2, cell.top + 2, 0, 1000);
  ClickEventEditor();
  ASSERT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{list, kProgram.data1}}));
  std::vector<std::vector<uint8_t>> expected = before;
  expected[3][6] = kChosen;
  EXPECT_EQ(Records(), expected);
  EXPECT_FALSE(IsEventFieldEditOpen());
  UndoLastStep();
  EXPECT_EQ(Records(), before);

  gSelectionStartTick = TickOf(10, 2, 0);
  InsertEventFromEditor(kEntryBankSelect);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, list);
  const int32_t row = ShownRowAtTime(gSelectionStartTick);
  const std::vector<std::vector<std::string>> rows = {
      {"Ctrl", "1", "0", std::to_string(kBank >> 7)},
      {"Ctrl", "1", "32", std::to_string(kBank & 127)},
      {"Pgm ", "1", std::to_string(kChosen)},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> cells = Row(row + int32_t(i));
    EXPECT_EQ((std::vector<std::string>{cells[0], cells[1], cells[2]}), (std::vector<std::string>{"10", "02", "000"}));
    cells.erase(cells.begin(), cells.begin() + 5);
    EXPECT_EQ(cells, rows[i]) << i;
  }
  UndoLastStep();
  EXPECT_EQ(Records(), before);
  gEventDialogs = saved;
  FreeProgramNameList(&gProgramNameList, true);
}

// A press in the selection column dragged over further rows gives each the
// state the pressed row took: a plain press selects the rows passed (every
// other event deselected first), a command press on a selected row
// deselects them; the song position goes to the earliest event touched. A
// note row entered is heard.
TEST_F(EventEditorTest, ADragInTheSelectionColumnSelectsOrDeselectsTheRowsPassed) {
  constexpr uint32_t kMoveMs = 50;
  auto drag = [this](int32_t from, int32_t to, uint16_t modifiers) {
    Rect cell;
    ASSERT_TRUE(EventCellRect(from, kColumnMark, &cell));
    const int32_t x = cell.left + 1;
    auto screenOf = [&](int32_t row) {
      Rect r;
      EXPECT_TRUE(EventCellRect(row, kColumnMark, &r));
      return Screen(x, r.top + 2);
    };
    uint32_t at = TimeMilliseconds() + 10;
    POINT s = screenOf(from);
    WinScriptMouseMove(at, s.x, s.y);
    WinScriptButton(at, WinButton::kLeft, true);
    // The loop reads the button, then the pointer, each reading taking the
    // next scripted input: the pointer rests on each row for both.
    const int32_t step = to > from ? 1 : -1;
    for (int32_t row = from + step;; row += step) {
      at += kMoveMs;
      s = screenOf(row);
      WinScriptMouseMove(at, s.x, s.y);
      WinScriptMouseMove(at + 1, s.x, s.y);
      if (row == to) break;
    }
    WinScriptButton(at + kMoveMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    PlacePress(x, cell.top + 2, modifiers, at);
    ClickEventEditor();
  };
  auto timeOf = [](int32_t row) {
    const EventBlock block = CurrentTrackEventBlock();
    return reinterpret_cast<const TrackEvent*>(block.start + ShownEventOffset(row))->time;
  };
  ASSERT_EQ(SelectedRows(), (std::vector<int32_t>{7}));
  ASSERT_NO_FATAL_FAILURE(drag(0, 3, 0));
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(gSongPosition.tick, timeOf(0));
  ASSERT_NO_FATAL_FAILURE(drag(2, 1, kModifierCommand));
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(gSongPosition.tick, timeOf(1));

  // A note row the drag enters is heard (the song stands still), with its
  // own pitch; rows of other kinds are not, and the insertion template
  // stays as it was.
  static std::vector<int32_t> heard;
  heard.clear();
  const auto savedFollow = gEditors.MaybeStartPlaybackFollow;
  gEditors.MaybeStartPlaybackFollow = [](int32_t port, int32_t) {
    NoteEvent note{};
    std::memcpy(&note, &gEventTemplate, sizeof note);
    heard.push_back(note.pitch);
    return port;
  };
  const EventTemplate templateBefore = gEventTemplate;
  ASSERT_NO_FATAL_FAILURE(drag(3, 0, 0));
  gEditors.MaybeStartPlaybackFollow = savedFollow;
  EXPECT_EQ(heard, (std::vector<int32_t>{kNote.pitch}));
  EXPECT_EQ(std::memcmp(&gEventTemplate, &templateBefore, sizeof templateBefore), 0);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{0, 1, 2, 3}));
}

// Specify Controllers: the rows selected are the controllers the list
// shows; None hides the kind with them, Cancel keeps the filter.
TEST_F(EventEditorTest, SpecifiedControllersAreTheOnesShown) {
  struct Case {
    const char* what;
    std::vector<int32_t> chosen;  // empty: None
    int32_t ending;
    bool volumeShown, kindShown;
    int32_t shownEvents;
  };
  const std::vector<Case> cases = {
      {"volume and 10", {kController.data1, 10}, kItemOk, true, true, 8},
      {"only 10", {10}, kItemOk, false, true, 7},
      {"none", {}, kItemOk, false, false, 7},
      {"cancelled", {kController.data1}, kItemCancel, false, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rows;
    AnswerLiveDialog(kControllerViewDialog, [&](HWND dialog) {
      char text[64];
      for (int32_t row : {1, int32_t(kController.data1)}) {
        SendDlgItemMessage(dialog, kControllerViewList, LB_GETTEXT, WPARAM(row), LPARAM(text));
        rows.push_back(text);
      }
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kControllerViewNone, BN_CLICKED), 0);
      for (int32_t controller : c.chosen)
        SendDlgItemMessage(dialog, kControllerViewList, LB_SETSEL, 1, LPARAM(controller));
      return c.ending;
    });
    EXPECT_EQ(RunControllerViewDialog(), c.ending);
    AfterViewFilterChange();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 3), "  1");
    EXPECT_EQ(rows[1].substr(0, 3), "  7");
    for (int32_t controller = 0; controller < 128; ++controller) {
      const bool chosen = std::find(c.chosen.begin(), c.chosen.end(), controller) != c.chosen.end();
      if (c.ending == kItemOk) EXPECT_EQ(IsControllerShown(controller), chosen) << controller;
    }
    EXPECT_EQ(IsControllerShown(kController.data1), c.volumeShown);
    EXPECT_EQ((gEventViewFilter >> kFilterController & 1) != 0, c.kindShown);
    EXPECT_EQ(CountShownEvents(), c.shownEvents);
  }
}

}  // namespace

// '[' and ']' while a field is typed: the row is written back, the
// previous or next note (from the selection's start) becomes the selected
// one, and the edit goes on in the same column of its row; shift keeps the
// earlier selection. Each row written is one undo step.
TEST_F(EventEditorTest, BracketKeysWriteTheRowAndContinueOnTheAdjacentNote) {
  const int32_t shortNoteRow = 7;
  const std::vector<std::vector<uint8_t>> before = Records();
  gSelectionStartTick = kNote.time;
  gSelectionEndTick = kNote.time;
  gEventRecord.modifiers = 0;
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue2));
  Type("20", kCharNextNote);
  ASSERT_TRUE(IsEventFieldEditOpen());
  EXPECT_EQ(ShownRowOfOffset(gEventEdit.offset), shortNoteRow);
  EXPECT_EQ(gEventEdit.column, kColumnValue2);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{shortNoteRow}));
  EXPECT_EQ(gSelectionStartTick, kShortNote.time);
  // Only the first note's velocity changed (its flag bit kept).
  std::vector<std::vector<uint8_t>> expected = before;
  expected[0][offsetof(NoteEvent, velocity)] = uint8_t(kVelocityFlag | 20);
  std::vector<std::vector<uint8_t>> now = Records();
  for (auto& record : now) record[offsetof(TrackEvent, flags)] &= uint8_t(~kEventSelected);
  for (auto& record : expected) record[offsetof(TrackEvent, flags)] &= uint8_t(~kEventSelected);
  EXPECT_EQ(now, expected);

  // Back with '[' (typing on the second note first), shift keeping the
  // second note selected.
  gEventRecord.modifiers = kModifierShift;
  Type("99", kCharPreviousNote);
  gEventRecord.modifiers = 0;
  ASSERT_TRUE(IsEventFieldEditOpen());
  EXPECT_EQ(ShownRowOfOffset(gEventEdit.offset), 0);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{0, shortNoteRow}));
  EXPECT_EQ(reinterpret_cast<const NoteEvent*>(Records()[size_t(shortNoteRow)].data())->velocity, 99);
  NumericEntryKey(kCharEscape);
  EXPECT_FALSE(IsEventFieldEditOpen());
  UndoLastStep();
  UndoLastStep();
  now = Records();
  for (auto& record : now) record[offsetof(TrackEvent, flags)] &= uint8_t(~kEventSelected);
  expected = before;
  for (auto& record : expected) record[offsetof(TrackEvent, flags)] &= uint8_t(~kEventSelected);
  EXPECT_EQ(now, expected);
}

// Command-up and -down while a pitch is typed move the edited pitch by a
// semitone (up raises it), spelled by the key again, within 0..127; the
// whole edit is one undo step and nothing else of the list changes. In
// another field the keys are no transposition.
TEST_F(EventEditorTest, TransposeKeysMoveThePitchBeingTyped) {
  EventRecord command{};
  command.modifiers = kModifierCommand;
  struct Case {
    int32_t row;
    int32_t startPitch;
    std::vector<uint16_t> keys;
    int32_t pitch;
  };
  const std::vector<Case> cases = {
      {0, 60, {kCharUp}, 61},
      {0, 60, {kCharDown, kCharDown, kCharDown}, 57},
      {0, 127, {kCharUp, kCharUp}, 127},
      {0, 1, {kCharDown, kCharDown}, 0},
      {1, 62, {kCharUp, kCharUp, kCharDown}, 63},
  };
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.startPitch);
    // The row starts at its pitch, a note spelled with a sharp, which the
    // keys clear.
    auto* event = reinterpret_cast<ShortEvent*>(CurrentTrackEventBlock().start + ShownEventOffset(c.row));
    event->data1 = uint8_t(c.startPitch);
    if (c.row == 0) event->flags = uint8_t(event->flags | kSpellSharp << kSpellingShift);
    const std::vector<std::vector<uint8_t>> start = Records();
    ASSERT_TRUE(BeginEventFieldEdit(c.row, kColumnValue1));
    for (uint16_t key : c.keys) DispatchKeyDown(key, &command);
    ExpectPitchWrittenByReturn(c.row, c.pitch, start, before);
  }
  // The velocity field takes command-up as the end of its entry.
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue2));
  EXPECT_FALSE(TransposeEditedPitch(-1));
  NumericEntryKey(kCharEscape);
  EXPECT_EQ(Records(), before);
}

// While a note's or poly after touch's pitch is being typed, the list's
// idle step reads the MIDI input: the first note played (not a controller,
// not a note-on of velocity 0) becomes the pitch, spelled anew, and what
// came after it is dropped; Return writes it as one undo step. With no
// pitch field open the step reads nothing and leaves the input to the
// service pass.
TEST_F(EventEditorTest, APitchBeingTypedTakesTheNotePlayed) {
  MidiInputQueue queue{};
  std::array<InputRingSlot, 8> slots{};
  ASSERT_EQ(InputRingInit(&queue.ring, slots.data(), int32_t(slots.size())), noErr);
  gMidiInputList = &queue;
  auto play = [&](std::initializer_list<std::array<uint8_t, 3>> messages) {
    for (const auto& m : messages) {
      InputEvent event{};
      event.tick = 1;
      event.status = m[0];
      event.data1 = m[1];
      event.data2 = m[2];
      QueueInputEvent(&queue, &event);
    }
  };
  const std::vector<std::vector<uint8_t>> before = Records();
  // Nothing being typed: the input is not the list's.
  play({{0x90, 67, 90}});
  EXPECT_FALSE(EventEditorIdle());
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue2));
  EXPECT_FALSE(EventEditorIdle());
  NumericEntryKey(kCharEscape);
  // Nor while a recording waits for its first note.
  ASSERT_TRUE(BeginEventFieldEdit(0, kColumnValue1));
  SetTransportRequestBits(kTransportRecordStart);
  EXPECT_FALSE(EventEditorIdle());
  ClearTransportRequestBits(kTransportRecordStart);
  NumericEntryKey(kCharEscape);
  const InputEvent* left = ReadInputQueue(&queue);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->data1, 67);
  struct Case {
    int32_t row;
    std::initializer_list<std::array<uint8_t, 3>> played;
    int32_t pitch;
  };
  const Case cases[] = {
      {0, {{0xB0, 7, 100}, {0x90, 50, 0}, {0x91, 67, 90}, {0x90, 70, 80}}, 67},
      {1, {{0x90, 40, 1}}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto* event = reinterpret_cast<ShortEvent*>(CurrentTrackEventBlock().start + ShownEventOffset(c.row));
    if (c.row == 0) event->flags = uint8_t(event->flags | kSpellSharp << kSpellingShift);
    const std::vector<std::vector<uint8_t>> start = Records();
    ASSERT_TRUE(BeginEventFieldEdit(c.row, kColumnValue1));
    // A pass with nothing played changes nothing, but keeps the input.
    const std::string shown = Text(gNumericEntry.text);
    EXPECT_TRUE(EventEditorIdle());
    EXPECT_EQ(Text(gNumericEntry.text), shown);
    play(c.played);
    EXPECT_TRUE(EventEditorIdle());
    EXPECT_EQ(ReadInputQueue(&queue), nullptr);
    ExpectPitchWrittenByReturn(c.row, c.pitch, start, before);
  }
  EXPECT_EQ(Records(), before);
  gMidiInputList = nullptr;
}

// Brought to the front, the list counts its rows again and goes to the edit
// range's start (not while the song plays with following on); sent behind,
// a value being typed is written back as one undo step.
TEST_F(EventEditorTest, ActivationLocatesTheRangeStartAndDeactivationWritesTheValueTyped) {
  const std::vector<std::vector<uint8_t>> before = Records();
  SetEventListFirstRow(0);
  gSelectionStartTick = kController.time;
  ActivateEventEditor(true);
  EXPECT_EQ(EventListFirstRow(), 2);
  // Playing with following on: the list stays where the song put it.
  const uint8_t savedFollow = gFollowPlayback;
  gFollowPlayback = kFollowFront;
  gPlaying = 1;
  gSelectionStartTick = kNote.time;
  ActivateEventEditor(true);
  EXPECT_EQ(EventListFirstRow(), 2);
  gPlaying = 0;
  gFollowPlayback = savedFollow;

  ASSERT_TRUE(BeginEventFieldEdit(2, kColumnValue2));
  for (char c : std::string("9")) NumericEntryKey(uint8_t(c));
  ActivateEventEditor(false);
  EXPECT_FALSE(IsEventFieldEditOpen());
  EXPECT_EQ(gNumericEntry.flags, 0u);
  std::vector<std::vector<uint8_t>> expected = before;
  expected[2][offsetof(ShortEvent, data2)] = 9;
  EXPECT_EQ(Records(), expected);
  UndoLastStep();
  EXPECT_EQ(Records(), before);
}

// The inserted notes are remembered, the last hundred of them, oldest
// first: the 101st drops the first.
TEST_F(EventEditorTest, TheLastHundredInsertedNotesAreRemembered) {
  gInsertedNoteHistory = {};
  const int32_t start = TickOf(5, 1, 0);
  for (int32_t i = 0; i <= kInsertedNoteHistoryLength; ++i)
    ASSERT_EQ(InsertNoteEvent(start + i, uint8_t(i), 80, 0, 10), noErr);
  ASSERT_EQ(gInsertedNoteHistory.count, kInsertedNoteHistoryLength);
  for (int32_t i = 0; i < kInsertedNoteHistoryLength; ++i) {
    const NoteEvent& note = gInsertedNoteHistory.notes[i];
    EXPECT_EQ(int32_t(note.time), start + i + 1) << i;
    EXPECT_EQ(note.pitch, i + 1) << i;
    EXPECT_EQ(note.duration, 10) << i;
  }
  gInsertedNoteHistory = {};
}

// A note of no length is no note: asked for with length 0, or left at 0
// by a legato of 0 % of the grid, nothing goes in, nothing is remembered,
// the track's end stays and a track without events gets no list for it.
// One clock is a note.
TEST_F(EventEditorTest, ANoteOfNoLengthInsertsNothing) {
  gInsertedNoteHistory = {};
  const std::vector<std::vector<uint8_t>> before = Records();
  const int32_t end = GetTrackEndTick();
  const int32_t tick = TickOf(5, 1, 0);
  EXPECT_EQ(InsertNoteEvent(tick, 60, 80, 0, 0), kErrParam);
  const int16_t legato = gStepLegatoPercent;
  gStepLegatoPercent = 0;
  EXPECT_EQ(InsertNoteEvent(tick, 60, 80, 0, -1), kErrParam);
  gStepLegatoPercent = legato;
  EXPECT_EQ(Records(), before);
  EXPECT_EQ(GetTrackEndTick(), end);
  EXPECT_EQ(gInsertedNoteHistory.count, 0);
  SetCurrentTrackIndex(1);
  ASSERT_EQ(gCurrentTrack->eventList, Handle(0));
  EXPECT_EQ(InsertNoteEvent(tick, 60, 80, 0, 0), kErrParam);
  EXPECT_EQ(gCurrentTrack->eventList, Handle(0));
  SetCurrentTrackIndex(0);
  ASSERT_EQ(InsertNoteEvent(tick, 60, 80, 0, 1), noErr);
  const std::vector<std::vector<uint8_t>> after = Records();
  ASSERT_EQ(after.size(), before.size() + 1);
  NoteEvent inserted{};
  std::memcpy(&inserted, after[after.size() - 2].data(), sizeof inserted);
  EXPECT_EQ(int32_t(inserted.time), tick);
  EXPECT_EQ(inserted.duration, 1);
  EXPECT_EQ(gInsertedNoteHistory.count, 1);
  gInsertedNoteHistory = {};
}

// A text wider than its cell is cut so that it ends in "..." and stays
// inside the cell: the longest start of it that, with the dots, is
// narrower than the cell; a text that fits is drawn whole; the baseline is
// the list's text height above the cell's bottom. The track box cuts a long
// track name so.
TEST_F(EventEditorTest, ATextWiderThanItsCellEndsInDotsInsideIt) {
  TbPortCurrentSet(EventEditorPort());
  UseListFont();
  auto width = [](const std::string& text) {
    Str255 p;
    p[0] = uint8_t(text.size());
    std::memcpy(p + 1, text.data(), text.size());
    return int32_t(TbTextWidth(p));
  };
  // What the cut leaves of a text for a cell of that width.
  auto fitted = [&](const std::string& text, int32_t limit) {
    if (width(text) < limit) return text;
    for (size_t keep = text.size(); keep > 0; --keep)
      if (width(text.substr(0, keep) + "...") < limit) return text.substr(0, keep) + "...";
    return std::string();
  };
  const std::string name = "Factory Reset X (6)";
  for (const int16_t cellWidth : {int16_t(width(name) / 2), int16_t(width(name) + 1)}) {
    SCOPED_TRACE(cellWidth);
    const Rect cell = {100, 50, int16_t(100 + kRowHeight), int16_t(50 + cellWidth)};
    Str255 text;
    text[0] = uint8_t(name.size());
    std::memcpy(text + 1, name.data(), name.size());
    DrawTextJournalClear();
    DrawFittedText(text, cell);
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, fitted(name, cellWidth));
    EXPECT_GE(drawn[0].rect.left, cell.left);
    EXPECT_LE(drawn[0].rect.right, cell.right);
    Point pen{};
    TbPenLocationGet(&pen);
    EXPECT_EQ(pen.v, cell.bottom - gListTextHeight);
  }
  EXPECT_EQ(fitted(name, width(name) / 2).substr(fitted(name, width(name) / 2).size() - 3), "...");
  const std::string trackName(60, 'W');
  Str255 pascal;
  pascal[0] = uint8_t(trackName.size());
  std::memcpy(pascal + 1, trackName.data(), trackName.size());
  SetTrackName(gCurrentTrack, pascal);
  DrawnBy(PaintEventEditor);
  Rect box{};
  GetEventHeaderBox(kBoxTrack, &box);
  int32_t trackBoxes = 0;
  for (const DrawTextRecord& r : DrawTextJournalRead()) {
    if (r.text.rfind("Track#", 0) != 0) continue;
    ++trackBoxes;
    EXPECT_EQ(r.text.rfind("Track# 1 W", 0), 0u) << r.text;
    EXPECT_EQ(r.text.substr(r.text.size() - 3), "...");
    EXPECT_LE(r.rect.right, box.right);
  }
  EXPECT_EQ(trackBoxes, 1);
}

// A press on a number that is dragged up or down steps it within its
// field before it takes typing (how far a move goes is the drag's own
// business: here only the direction and the range); a pitch shows its name
// again; a velocity keeps its flag bit. Return writes the row back as one
// undo step and changes nothing else.
TEST_F(EventEditorTest, ANumberDraggedUpOrDownStepsItsValue) {
  auto dragField = [this](int32_t row, int16_t column, int16_t dy, int32_t moves) {
    Rect cell{};
    ASSERT_TRUE(EventCellRect(row, column, &cell));
    PlaceCellDrag(cell, dy, moves);
    ClickEventEditor();
    ASSERT_TRUE(IsEventFieldEditOpen());
    EXPECT_EQ(gEventEdit.column, column);
  };
  struct Case {
    const char* what;
    int32_t row;
    int16_t column;
    int16_t dy;
    int32_t moves;
    size_t byte;    // of the record that changes
    uint8_t keep;   // bits of it that stay
    int direction;  // of the change
    int32_t last;   // the value it ends at; -1: any
  };
  const Case cases[] = {
      {"velocity up", 0, kColumnValue2, -10, 3, offsetof(NoteEvent, velocity), kVelocityFlag, 1, -1},
      {"velocity down", 0, kColumnValue2, 3, 2, offsetof(NoteEvent, velocity), kVelocityFlag, -1, -1},
      {"controller value held at 127", 2, kColumnValue2, -10, 120, offsetof(ShortEvent, data2), 0, 1, 127},
      {"poly after touch held at 0", 1, kColumnValue2, 10, 120, offsetof(ShortEvent, data2), 0, -1, 0},
      {"pitch by name", 0, kColumnValue1, -10, 2, offsetof(NoteEvent, pitch), 0, 1, -1},
  };
  const std::vector<std::vector<uint8_t>> before = Records();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(dragField(c.row, c.column, c.dy, c.moves));
    EXPECT_EQ(Records(), before);  // the copy only, until the row is written
    const std::string shown = Text(gNumericEntry.text);
    NumericEntryKey(kCharReturn);
    const std::vector<std::vector<uint8_t>> after = Records();
    const uint8_t was = before[size_t(c.row)][c.byte], now = after[size_t(c.row)][c.byte];
    EXPECT_EQ(now & c.keep, was & c.keep);
    const int change = (now & ~c.keep) - (was & ~c.keep);
    EXPECT_TRUE(c.direction > 0 ? change > 0 : change < 0) << change;
    if (c.last >= 0) EXPECT_EQ(now & ~c.keep, c.last);
    if (c.column == kColumnValue1 && c.row == 0) EXPECT_EQ(shown, Name(now));
    std::vector<std::vector<uint8_t>> expected = before;
    expected[size_t(c.row)][c.byte] = now;
    EXPECT_EQ(after, expected);
    UndoLastStep();
    EXPECT_EQ(Records(), before);
    // The release the drag left waiting is no next press's.
    WinInputReset();
    DrainMessages();
  }
}
