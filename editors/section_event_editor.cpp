// The conductor list is short (a few events a bar at most), so rows are
// found by index straight from the list; the first visible row is the
// window's scroll bar value, as in the Event Editor.
#include "editors/section_event_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "editors/event_editor_window.h"
#include "editors/event_field_edit.h"
#include "editors/event_list_rows.h"
#include "editors/lane_events.h"
#include "editors/pitch_grid.h"
#include "editors/scheme_drawing.h"
#include "editors/value_drag.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/lane_kinds.h"
#include "model/markers.h"
#include "model/menu_switches.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/numeric_entry.h"
#include "ui/popup_menus.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kInsertSectionStrings = 135;
// Tempos are whole tenths of a beat per minute: 120 is 12.0, 4500 is 450.0, and the inserted
// default of 1100 reads as 110.0.
constexpr int32_t kLowestTempo = 120, kHighestTempo = 4500;
constexpr int32_t kMostBeats = 64, kLargestDenominator = 64;
constexpr int32_t kDefaultInsertedTempo = 1100;
constexpr int32_t kFirstInsertTick = 2;  // tick 1 holds the section's defaults
constexpr uint8_t kMinorKey = 0x80;
constexpr int16_t kHeaderRows = 2, kHeaderBoxGap = 6;
// The header's boxes: their probe texts, the narrowest meter box, the
// space between boxes and inside them.
constexpr const char* kMeterProbe = "812";
constexpr const char* kTempoProbe = "7894.0";
constexpr int16_t kNarrowestMeterBox = 16, kHeaderBoxSpace = 6, kHeaderTextInset = 2, kHeaderBoxSlack = 4;
constexpr int16_t kMeterDigits = 2, kTempoDigits = 6;

// The fallback of 1 matters because this value divides in VisibleRows and in the click handling; a
// list height not yet set would otherwise divide by zero.
int16_t RowHeight() { return gListRowHeight > 0 ? gListRowHeight : 1; }
bool WindowOpen() { return gSectionEventEditorWindow != nullptr && gSectionEventEditorWindow->port != nullptr; }
// The list's port made current (the window open), in the list font with
// its columns laid out.
void FocusSectionEventEditor() {
  TbPortCurrentSet(gSectionEventEditorWindow->port);
  UseListFont();
  LayoutEventListColumns();
}
// Where the rows start, below two header rows, a title row and the gap. With rows 12 high this is
// 3 * 12 + 6 = 42. Painting, hit testing and entry placement all count from here.
int16_t ListTop() { return int16_t((kHeaderRows + 1) * RowHeight() + kHeaderBoxGap); }

// Counts whole rows only. A port 200 high with rows of 12 holds (200 - 42) / 12 = 13 rows, and the
// 2 left over are erased by the painter. A window shorter than its header gives 0, not a negative
// count.
int32_t VisibleRows() {
  if (!WindowOpen()) return 0;
  Rect bounds{};
  GetPortBoundsLocal(gSectionEventEditorWindow->port, &bounds);
  return std::max<int32_t>((bounds.bottom - ListTop()) / RowHeight(), 0);
}
int32_t FirstRow() {
  if (!WindowOpen()) return 0;
  return std::max<int32_t>(GetScrollBarValue(gSectionEventEditorWindow, 0, kAxisVertical), 0);
}
// The maximum is the number of rows that don't fit, so the last row stops at the bottom edge: 20
// rows with 13 visible give a maximum of 7.
void UpdateBar() {
  if (!WindowOpen()) return;
  const int32_t visible = VisibleRows();
  SetScrollBarPage(gSectionEventEditorWindow, 0, kAxisVertical, visible);
  SetScrollBarMax(gSectionEventEditorWindow, 0, kAxisVertical, std::max<int32_t>(CountConductorRows() - visible, 0));
}

void SetNumberText(uint8_t* cell, int32_t value) {
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%d", value);
  cell[0] = uint8_t(n);
  std::memcpy(cell + 1, text, size_t(n));
}
// Cells are Pascal strings with the length in byte 0, so one byte of the cell is lost to it and
// longer text is cut to what remains.
void SetPString(uint8_t* cell, ConstStringPtr text) {
  const int n = std::min<int>(text[0], kEventCellLength - 1);
  cell[0] = uint8_t(n);
  std::memcpy(cell + 1, text + 1, size_t(n));
}
// Clamped to at least one clock per quarter, so the result is never zero. At 480 clocks per
// quarter it is 1920, from which denominators and clocks per beat are derived in both directions.
int32_t ClocksPerWhole() { return kQuartersPerWhole * std::max(gDocClocksPerQuarter, 1); }
// The tonic's pitch class of a key byte: the circle-of-fifths position
// (bits 0-5) seven semitones a step.
int32_t TonicOfKey(uint8_t key) {
  // The mask drops the minor flag in the top bit, so a major and a minor key on the same position
  // give the same result. Position 3 gives 21 % 12 = 9, which is A.
  constexpr uint8_t kFifthsMask = 0x3F;
  constexpr int32_t kFifth = 7;
  return ((key & kFifthsMask) * kFifth) % kPitchClasses;
}

// The edit in progress: the copy, its index and its time fields.
struct ConductorEdit {
  // A negative row means that no edit is open; IsConductorEditOpen tests nothing else. The event
  // is kept by index, not by pointer, and looked up again when it is written.
  int32_t row = -1;
  ConductorEvent copy{};
  // The event as it was when the edit began, compared with the copy at commit so that an edit
  // without changes makes no undo step.
  ConductorEvent saved{};
  // Indexed by column minus kColumnBar. The copy's own time isn't touched while these change;
  // timeChanged tells WriteBack to turn them into a tick.
  int32_t time[kTimeFieldCount] = {};
  int32_t beatsPerBar = 1, clocksPerBeat = 1;
  int16_t column = 0;
  bool timeChanged = false;
  // The fraction as typed. The event itself stores clocks per beat and per bar, so StoreMeter has
  // to run after either number changes.
  int32_t numerator = 1, denominator = 1;
};
// SetSectionDefaultMeter also borrows the copy and the fraction to compute a header meter, without
// opening a row.
ConductorEdit gEdit;

// Depends on the type and time fields in gEdit, so those must be filled in before an entry opens.
// The same range limits the typed value in Store and the drag in DragConductorFieldValue.
EventFieldRange RangeOf(int16_t column) {
  if (IsTimeFieldColumn(column)) return TimeFieldRange(column, gEdit.time, gEdit.beatsPerBar, gEdit.clocksPerBeat);
  switch (gEdit.copy.type) {
    case kConductorTempo: return {kLowestTempo, kHighestTempo, 6};
    case kConductorTimeSignature:
      return column == kColumnValue1 ? EventFieldRange{1, kMostBeats, 2} : EventFieldRange{1, kLargestDenominator, 2};
    default: return {0, kMidiDataMask, 3};
  }
}
int32_t ValueOf(int16_t column) {
  if (IsTimeFieldColumn(column)) return gEdit.time[column - kColumnBar];
  switch (gEdit.copy.type) {
    case kConductorTempo: return gEdit.copy.value;
    case kConductorTimeSignature: return column == kColumnValue1 ? gEdit.numerator : gEdit.denominator;
    case kConductorKeySignature: return TonicOfKey(ConductorKeyByte(&gEdit.copy));
    default: return gEdit.copy.value;
  }
}
// The meter of a fraction: the denominator taken down to a power of two.
void StoreMeter() {
  // A denominator of 6 stops at 4, since 8 would exceed it. At 480 clocks per quarter, 6/6 is thus
  // stored as 6/4: 1920 / 4 = 480 clocks a beat and 2880 a bar.
  int32_t power = 1;
  while (power * 2 <= gEdit.denominator) power *= 2;
  const int32_t clocksPerBeat = ClocksPerWhole() / power;
  // The beat count shares the flags byte with the selection mark, so the mark is carried over or
  // the row would lose its selection.
  gEdit.copy.flags = uint8_t((gEdit.copy.flags & kConductorMarkBit) | (gEdit.numerator & kConductorBeatsMask));
  gEdit.copy.value = uint16_t(clocksPerBeat);
  gEdit.copy.clocksPerBar = uint16_t(gEdit.numerator * clocksPerBeat);
}
void Store(int16_t column, int32_t value) {
  // Clamped here as well as in the entry, as this is the one way into the copy for typed values.
  // Time fields only raise timeChanged when they really differ, so tabbing through them doesn't
  // count as a move.
  const EventFieldRange range = RangeOf(column);
  value = std::clamp(value, range.minimum, range.maximum);
  if (IsTimeFieldColumn(column)) {
    int32_t& field = gEdit.time[column - kColumnBar];
    if (field != value) gEdit.timeChanged = true;
    field = value;
    return;
  }
  switch (gEdit.copy.type) {
    case kConductorTimeSignature:
      (column == kColumnValue1 ? gEdit.numerator : gEdit.denominator) = value;
      StoreMeter();
      break;
    case kConductorKeySignature: {
      // Only the tonic is being edited: the minor flag is taken from the old key byte, and the
      // upper byte of the value is left as it was.
      const uint8_t minor = uint8_t(ConductorKeyByte(&gEdit.copy) & kMinorKey);
      gEdit.copy.value = uint16_t((gEdit.copy.value & 0xFF00) | uint8_t(KeySignatureFromPitchClass(value) | minor));
      break;
    }
    default: gEdit.copy.value = uint16_t(value); break;
  }
}

// The copy replaces its event, or moves to its time (an event of its type
// already there is replaced); whatever follows the conductor is told.
void WriteBack() {
  ConductorEvent* at = ConductorRowEvent(gEdit.row);
  if (at == nullptr) return;
  // With the time fields untouched, the event's own tick is used, so splitting it into fields and
  // joining it again can't shift it.
  const int32_t time = gEdit.timeChanged ? TimeFieldsToTick(gEdit.time) : at->time;
  if (time == at->time) {
    *at = gEdit.copy;
    NoteConductorListChanged();
  } else {
    // The new time is already worked out, and `at` must not be read after this call, because
    // deleting moves the following events into its place.
    DeleteConductorEvent(at);
    PutConductorEvent(time, &gEdit.copy);
  }
  if (gEdit.copy.type == kConductorTempo) {
    SetUndoKindTempo();
    gAudioFilesHooks.RelocateAudioAfterTempoChange();
    UpdateMarkerTimes(true);
  } else {
    SetUndoKindDrag();
    if (gEdit.copy.type == kConductorTimeSignature) UpdateMarkerTimes(false);
  }
  gDocumentDirty = 1;
}

void AfterConductorChange() {
  // Runs once the list holds the new data. The conductor state is refreshed first, at tick 1 or
  // later, so the slider, transport and track views are updated after it; the scroll bar follows
  // because the row count may have changed.
  GetCurrentConductorStateAt(std::max(gSongPosition.tick, 1));
  gWindows.UpdateTempoSlider();
  gWindows.RefreshTransportPart();
  gEditors.RedrawTrackViews(true);
  if (WindowOpen()) {
    UpdateBar();
    RedrawWindowWith(gSectionEventEditorWindow, PaintSectionEventEditor);
  }
}

// Declared ahead because OpenEntry installs both as callbacks, while EntryEnded in turn calls
// OpenEntry to move to the next field.
void EntryCommitted();
int32_t EntryEnded();
// The key that closed the last row entry. EntryCommitted sets it; EntryEnded and
// CommitConductorEdit read it afterwards to tell an Escape from a real commit.
uint8_t gLastKey = 0;

// A key signature's tonic is typed as a note name.
bool IsKeyNameField(int16_t column) {
  return gEdit.copy.type == kConductorKeySignature && column == kColumnValue1;
}

void OpenEntry(int16_t column) {
  gEdit.column = column;
  // The entry state is shared with the header boxes, so it is cleared as a whole before anything
  // is set. Its commit callback then shows who owns the entry.
  NumericEntryState& e = gNumericEntry;
  e = NumericEntryState{};
  const EventFieldRange range = RangeOf(column);
  e.flags = kNumericEntryOpen | kNumericEntryReplaceText;
  // Only the value column takes the tempo format; the bar, beat and clock fields of a tempo event
  // are plain numbers.
  if (gEdit.copy.type == kConductorTempo && column == kColumnValue1) e.flags |= kNumericEntryTempo;
  e.typingMode = kEntryTypingRight;
  e.minimum = range.minimum;
  e.maximum = range.maximum;
  e.maxTextLength = range.digits;
  if (WindowOpen()) {
    e.port = gSectionEventEditorWindow->port;
    // The field lies over the row's cell: row 9 with row 5 at the top and rows 12 high starts at
    // 42 + 4 * 12 = 90.
    const int16_t top = int16_t(ListTop() + (gEdit.row - FirstRow()) * RowHeight());
    e.field = {top, gEventListColumns[column].left, int16_t(top + RowHeight()), gEventListColumns[column].right};
    e.font = e.port->textFont;
    e.size = e.port->textSize;
  }
  e.commit = EntryCommitted;
  e.afterEnd = EntryEnded;
  // The number goes in first; for a key the note name then takes its place in the entry.
  SetNumericEntryValue(ValueOf(column));
  if (IsKeyNameField(column)) TakeNoteNameInEntry(int16_t(ValueOf(column)), kSpellByKey);
}

void EntryCommitted() {
  gLastKey = uint8_t((gNumericEntry.flags & kNumericEntryEndKeyMask) >> kNumericEntryEndKeyShift);
  // Returning before Store leaves the copy as it was for this field. Fields stored earlier in the
  // same edit are dropped later, when the row is closed without WriteBack.
  if (gLastKey == kCharEscape) return;
  if (!IsKeyNameField(gEdit.column)) {
    Store(gEdit.column, gNumericEntry.value);
    return;
  }
  int32_t pitch = 0;
  int16_t spelling = 0;
  // A name that can't be read stores nothing, so the old tonic stays.
  if (ReadNoteNameFromEntry(&pitch, &spelling)) Store(gEdit.column, pitch);
}

// The fields of the edited row in Tab order.
int16_t RowFields(int16_t* columns) {
  int16_t n = 0;
  // The time format decides how many time columns can be edited. The list is built in ascending
  // column order, which the search in BeginConductorFieldEdit relies on.
  const int16_t last = gDocHeader.eventListDisplay != 0 ? kColumnSubframes : kColumnClock;
  for (int16_t c = kColumnBar; c <= last; ++c) columns[n++] = c;
  columns[n++] = kColumnValue1;
  // Only a meter has a second typed value. The mode of a key signature is left out, as a press
  // toggles it instead of opening an entry.
  if (gEdit.copy.type == kConductorTimeSignature) columns[n++] = kColumnValue2;
  return n;
}

int32_t EntryEnded() {
  int16_t columns[kEventListColumnCount];
  const int16_t n = RowFields(columns);
  int16_t index = 0;
  while (index < n && columns[index] != gEdit.column) ++index;
  const bool shift = (gEventRecord.modifiers & kModifierShift) != 0;
  if (gLastKey == kCharEscape) {
    // Closes the edit without WriteBack, so every field changed since the row was opened is
    // abandoned, not just the last one.
    gEdit.row = -1;
  } else if ((gLastKey == kCharTab && !shift) || gLastKey == kCharRight) {
    if (index + 1 < n) {
      OpenEntry(columns[index + 1]);
    } else {
      // Past the last field the row is committed and editing goes on in the next one, wrapping
      // from the last row to the first.
      const int32_t next = gEdit.row + 1 < CountConductorRows() ? gEdit.row + 1 : 0;
      CommitConductorEdit();
      BeginConductorFieldEdit(next, kColumnBar);
    }
  } else if ((gLastKey == kCharTab && shift) || gLastKey == kCharLeft) {
    if (index > 0) OpenEntry(columns[index - 1]);
  } else {
    CommitConductorEdit();
  }
  return 0;
}

// The popup of the conductor types; the type chosen, or 0.
uint8_t ChooseInsertType() {
  static const uint8_t kTypes[] = {kConductorTempo, kConductorKeySignature, kConductorTimeSignature,
                                   kConductorMasterVolume};
  ResetPopupMenu();
  Str255 text;
  // One item more than there are types: item 0 is the title, disabled below. The strings must stay
  // in the order of kTypes, since selection 2 yields kTypes[1], the key signature.
  for (int16_t i = 0; i <= int16_t(sizeof kTypes); ++i) {
    text[0] = 0;
    AddPopupItem(AppendIndexedString(kInsertSectionStrings, i, text));
  }
  DisablePopupItem(0);
  POINT corner{gEventListColumns[kColumnValue1].left, RowHeight() + kHeaderBoxGap};
  ClientToScreen(gSectionEventEditorWindow->window, &corner);
  // A dismissed menu or a selection outside the types gives 0, which RunConductorInsertCommand
  // takes as nothing to insert.
  if (RunPopupMenu(int16_t(corner.y), int16_t(corner.x), 1, true) == 0 || gPopupSelection < 1 ||
      gPopupSelection > int16_t(sizeof kTypes))
    return 0;
  return kTypes[gPopupSelection - 1];
}

// RunUndoable is given a function without arguments, so what it needs is left in file-level
// variables first. The default tempo and the default key are passed the same way.
struct PendingInsert {
  ConductorEvent event;
  int32_t tick;
};
PendingInsert gInsert{};
void InsertPending() {
  SetUndoKindInsert();
  // Regions note their beats against the tempo map they are placed by,
  // before the new tempo enters it.
  if (gInsert.event.type == kConductorTempo) gAudioFilesHooks.RelocateAudioAfterTempoChange();
  PutConductorEvent(gInsert.tick, &gInsert.event);
  // A master volume moves nothing in time, so the markers are left alone; the argument is true
  // just for a tempo.
  if (gInsert.event.type != kConductorMasterVolume) UpdateMarkerTimes(gInsert.event.type == kConductorTempo);
  gDocumentDirty = 1;
}

int32_t gDefaultValue = 0;
void StoreDefaultTempo() {
  SetUndoKindTempo();
  gCurrentSection->defaultTempo = uint16_t(gDefaultValue);
  NoteConductorListChanged();
  gAudioFilesHooks.RelocateAudioAfterTempoChange();
  UpdateMarkerTimes(true);
  gDocumentDirty = 1;
}
void StoreDefaultMeter() {
  SetUndoKindDrag();
  // The call passes only the tick; SetSectionDefaultMeter has put the new meter in gConductorState
  // beforehand and must keep doing so before this runs.
  SetMeterAt(1);
  UpdateMarkerTimes(false);
  gDocumentDirty = 1;
}

// Widths depend on the current font, so the list's port and font must be set first. Both painting
// and clicking call FocusSectionEventEditor before they ask for a box.
int16_t HeaderProbeWidth(const char* text) {
  Str255 probe = {uint8_t(std::strlen(text))};
  std::memcpy(probe + 1, text, probe[0]);
  return TbTextWidth(probe);
}

// What the header's boxes show: the default meter, key, mode and tempo.
void FormatHeaderBox(SectionHeaderBox box, StringPtr out) {
  ConductorState state{};
  InitMeterFromSection(gCurrentSection, &state);
  char text[24];
  out[0] = 0;
  switch (box) {
    case kHeaderNumerator: std::snprintf(text, sizeof text, "%d", state.beatsPerBar); break;
    case kHeaderDenominator:
      // The section gives clocks per beat, not a denominator, so it is derived: 1920 / 240 = 8.
      // The lower bound of 1 avoids a division by zero.
      std::snprintf(text, sizeof text, "%d", ClocksPerWhole() / std::max(state.clocksPerBeat, 1));
      break;
    case kHeaderKey: CopyPascalString(FormatKeyName(TonicOfKey(gCurrentSection->defaultKey)), out); return;
    case kHeaderMode:
      GetScaleModeString((gCurrentSection->defaultKey & kMinorKey) != 0 ? kModeMinor : kModeMajor, out);
      return;
    case kHeaderTempo: FormatTenthsWithPoint(gCurrentSection->defaultTempo, out); return;
    case kHeaderInsert: GetMiscString(kMiscInsertLabel, out); return;
  }
  // Only the two meter numbers reach this point, to be turned from C text into a Pascal string;
  // the other boxes already hold one and have returned.
  out[0] = uint8_t(std::strlen(text));
  std::memcpy(out + 1, text, out[0]);
}

void DrawHeader() {
  Rect bounds{};
  GetPortBoundsLocal(gSectionEventEditorWindow->port, &bounds);
  Rect area = {0, bounds.left, ListTop(), bounds.right};
  // The whole header is erased first, so a shorter text leaves nothing behind of a longer one.
  TbRectErase(&area);
  for (int16_t box = kHeaderNumerator; box <= kHeaderInsert; ++box) {
    Rect r{};
    GetSectionHeaderBox(SectionHeaderBox(box), &r);
    Str255 text;
    FormatHeaderBox(SectionHeaderBox(box), text);
    TbRectFrame(&r);
    const Rect inside = {int16_t(r.top + kHeaderTextInset), int16_t(r.left + kHeaderTextInset),
                         int16_t(r.bottom - kHeaderTextInset), int16_t(r.right - kHeaderTextInset)};
    DrawFittedText(text, inside);
  }
  const int16_t titles = int16_t(ListTop() - 1 - gListTextHeight);
  DrawTimeColumnTitles(titles);
  Str255 value = {0};
  AppendIndexedString(kListEventsStrings, kEntryDataValueTitle, value);
  DrawListText(gEventListColumns[kColumnValue1].left, titles, value);
  TbPenMoveTo(bounds.left, int16_t(ListTop() - 1));
  TbPenLineTo(bounds.right, int16_t(ListTop() - 1));
}

// A header value typed into its box: the meter, the tempo or the key.
SectionHeaderBox gHeaderEntryBox = kHeaderNumerator;

void HeaderEntryCommitted() {
  const uint8_t key = uint8_t((gNumericEntry.flags & kNumericEntryEndKeyMask) >> kNumericEntryEndKeyShift);
  if (key == kCharEscape || gCurrentSection == nullptr) return;
  // The meter is read again at commit because only one half of it was typed: entering 3 over the 4
  // of 4/4 must keep the denominator and give 3/4.
  ConductorState state{};
  InitMeterFromSection(gCurrentSection, &state);
  const int32_t denominator = ClocksPerWhole() / std::max(state.clocksPerBeat, 1);
  const int32_t value = gNumericEntry.value;
  switch (gHeaderEntryBox) {
    case kHeaderNumerator: SetSectionDefaultMeter(value, denominator); break;
    case kHeaderDenominator: SetSectionDefaultMeter(state.beatsPerBar, value); break;
    case kHeaderTempo: SetSectionDefaultTempo(value); break;
    case kHeaderKey: {
      int32_t pitch = 0;
      int16_t spelling = 0;
      if (ReadNoteNameFromEntry(&pitch, &spelling)) SetSectionDefaultKey(pitch);
      break;
    }
    default: break;
  }
}

void BeginHeaderEntry(SectionHeaderBox box) {
  NumericEntryState& e = gNumericEntry;
  e = NumericEntryState{};
  gHeaderEntryBox = box;
  e.flags = kNumericEntryOpen | kNumericEntryReplaceText;
  e.typingMode = kEntryTypingRight;
  // A different commit callback from the rows' keeps the two kinds of entry apart: the row code
  // checks for EntryCommitted before it touches the entry. No afterEnd is set, so Tab doesn't walk
  // through the boxes.
  e.commit = HeaderEntryCommitted;
  ConductorState state{};
  InitMeterFromSection(gCurrentSection, &state);
  int32_t value = 0;
  switch (box) {
    case kHeaderNumerator:
      e.minimum = 1, e.maximum = kMostBeats, e.maxTextLength = kMeterDigits;
      value = state.beatsPerBar;
      break;
    case kHeaderDenominator:
      e.minimum = 1, e.maximum = kLargestDenominator, e.maxTextLength = kMeterDigits;
      value = ClocksPerWhole() / std::max(state.clocksPerBeat, 1);
      break;
    case kHeaderTempo:
      e.flags |= kNumericEntryTempo;
      e.minimum = kLowestTempo, e.maximum = kHighestTempo, e.maxTextLength = kTempoDigits;
      value = gCurrentSection->defaultTempo;
      break;
    default:  // the key: a note name
      e.minimum = 0, e.maximum = kMidiDataMask;
      value = TonicOfKey(gCurrentSection->defaultKey);
      break;
  }
  if (WindowOpen()) {
    e.port = gSectionEventEditorWindow->port;
    GetSectionHeaderBox(box, &e.field);
    e.font = e.port->textFont;
    e.size = e.port->textSize;
  }
  SetNumericEntryValue(value);
  if (box == kHeaderKey) TakeNoteNameInEntry(int16_t(value), kSpellByKey);
}

struct PendingKey {
  uint8_t key;
};
PendingKey gPendingKey{};
void StoreDefaultKey() {
  SetUndoKindDrag();
  gCurrentSection->defaultKey = gPendingKey.key;
  NoteConductorListChanged();
  gDocumentDirty = 1;
}

// The selected events go, but those of tick 1: they are the section's
// starting meter, tempo and key, which the header edits and every bar count
// needs.
void DeleteSelectedConductorPending() {
  SetCurrentUndoKind(kUndoKindClear);
  bool tempo = false, meter = false;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd;) {
    if ((e->flags & kConductorMarkBit) == 0 || e->time < kFirstInsertTick) {
      e = NextConductorEvent(e);
      continue;
    }
    // The types are noted before the delete, since afterwards `e` points at another event.
    tempo |= e->type == kConductorTempo;
    meter |= e->type == kConductorTimeSignature;
    DeleteConductorEvent(e);  // the next event moves to where this one was
  }
  // Removing a meter shifts the bar lines after it, so the remaining time signatures are put back
  // on bars before the markers are updated.
  if (meter) SnapTimeSignaturesToBars();
  if (tempo) gAudioFilesHooks.RelocateAudioAfterTempoChange();
  if (tempo || meter) UpdateMarkerTimes(tempo);
  gDocumentDirty = 1;
}

void RedrawSectionEventEditor() { RedrawWindowWith(gSectionEventEditorWindow, PaintSectionEventEditor); }

// Every row the pointer enters gets the choice (selected or not); the
// earliest time of a row entered into *earliest.
void DragConductorSelection(int32_t row, bool selecting, int32_t* earliest) {
  // The first row and the visible count are passed as functions because the list can scroll during
  // the drag; the last row index is fixed at its start.
  const ListRowsDrag list = {gSectionEventEditorWindow->window, ListTop(),  CountConductorRows() - 1, FirstRow,
                             VisibleRows,                       ScrollSectionEventEditor, RedrawSectionEventEditor};
  DragOverListRows(list, row, [&](int32_t r) {
    if (ConductorEvent* event = ConductorRowEvent(r); event != nullptr)
      TakeDragChoice(event, kConductorMarkBit, selecting, earliest);
  });
}

int32_t gDraggedConductorValue = 0;
void ConductorValueDragged(float value) {
  // Fractions are cut off, so the entry is updated only when a whole step is reached. The value
  // goes into the entry, not the copy, and is stored when the entry is committed.
  const auto v = int32_t(value);
  if (v == gDraggedConductorValue || gNumericEntry.flags == 0 || gNumericEntry.commit != EntryCommitted) return;
  gDraggedConductorValue = v;
  SetNumericEntryValue(v);
}

// A press on the field just opened: a drag up or down steps its value
// within its range before it takes typing (the key, typed as a name, takes
// typing only).
void DragConductorFieldValue() {
  // ConductorCellRect is called for its answer alone: a cell scrolled out of view starts no drag.
  if (!IsConductorEditOpen() || gNumericEntry.flags == 0 || gNumericEntry.commit != EntryCommitted ||
      IsKeyNameField(gEdit.column) || !ConductorCellRect(gEdit.row, gEdit.column, &gScratchRect))
    return;
  const EventFieldRange range = RangeOf(gEdit.column);
  gDraggedConductorValue = ValueOf(gEdit.column);
  TrackHiddenCursorDrag(nullptr, float(range.minimum), float(range.maximum), float(gDraggedConductorValue),
                        ConductorValueDragged);
}

SelectionColumnPresses gConductorMarkPresses;

// A press in the selection column: a double click opens the Graphic Editor
// at the row's lane (master volumes in theirs, the other rows in the tempo
// lane); else the row alone is selected (command toggles it, keeping the
// others) and a drag carries that choice over the rows entered; then the
// song position goes to the earliest row touched and the edit range spans
// the selected events.
void ClickConductorSelectionColumn(int32_t row) {
  ConductorEvent* e = ConductorRowEvent(row);
  if (e == nullptr) return;
  if (IsSecondPressOn(&gConductorMarkPresses, row)) {
    OpenGraphicEditorAtEvent(nullptr, e->type == kConductorMasterVolume ? kLaneMasterVolume : kLaneTempo, e->time);
    return;
  }
  // Without command every mark is cleared first, so the toggle below always ends up selecting the
  // pressed row. With command the other marks stay and the row may be deselected.
  if ((gEventRecord.modifiers & kModifierCommand) == 0) {
    for (int32_t i = 0, count = CountConductorRows(); i < count; ++i)
      ConductorRowEvent(i)->flags &= uint8_t(~kConductorMarkBit);
  }
  e->flags ^= kConductorMarkBit;
  const bool selecting = (e->flags & kConductorMarkBit) != 0;
  int32_t earliest = e->time;
  DragConductorSelection(row, selecting, &earliest);
  LocateSongPosition(earliest);
  SetRangeToSelectedConductorEvents();
  RedrawSectionEventEditor();
}

}  // namespace

// Walks the list up to its end event, which isn't counted. The count isn't cached, so it holds
// only until the list changes.
int32_t CountConductorRows() {
  if (gCurrentSection == nullptr) return 0;
  int32_t count = 0;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd;
       e = NextConductorEvent(e))
    ++count;
  return count;
}

// Gives null for a negative row, a row past the end or no section. The pointer refers to the list
// itself: use it before the next insert or delete, and look the row up again afterwards.
ConductorEvent* ConductorRowEvent(int32_t row) {
  if (gCurrentSection == nullptr || row < 0) return nullptr;
  ConductorEvent* e = GetConductorList(gCurrentSection);
  for (int32_t i = 0; e != nullptr && e->type != kConductorEnd; ++i, e = NextConductorEvent(e))
    if (i == row) return e;
  return nullptr;
}

void FormatConductorRow(const ConductorEvent* event, EventRowCells* out) {
  // Zeroing makes each cell an empty Pascal string, so columns that a type doesn't fill draw as
  // blank.
  std::memset(out, 0, sizeof *out);
  for (int column = 0; column < kEventListColumnCount; ++column) out->spanTo[column] = int8_t(column);
  out->selected = (event->flags & kConductorMarkBit) != 0;
  FormatTimeCells(event->time, out);
  Str255 label = {0};
  AppendIndexedString(kConductorListStrings, int16_t(event->type - 1), label);
  SetPString(out->text[kColumnLabel], label);
  switch (event->type) {
    case kConductorTimeSignature:
      SetNumberText(out->text[kColumnValue1], event->flags & kConductorBeatsMask);
      // The stored clocks per beat are turned back into a denominator: at 480 clocks per quarter,
      // a value of 480 shows 1920 / 480 = 4.
      SetNumberText(out->text[kColumnValue2], ClocksPerWhole() / std::max<int32_t>(event->value, 1));
      break;
    case kConductorTempo: {
      Str255 tenths;
      SetPString(out->text[kColumnValue1], FormatTenthsWithPoint(event->value, tenths));
      break;
    }
    case kConductorKeySignature: {
      const uint8_t key = ConductorKeyByte(event);
      SetPString(out->text[kColumnValue1], FormatKeyName(TonicOfKey(key)));
      Str255 mode;
      SetPString(out->text[kColumnValue2], GetScaleModeString((key & kMinorKey) != 0 ? kModeMinor : kModeMajor, mode));
      break;
    }
    case kConductorMasterVolume: SetNumberText(out->text[kColumnValue1], event->value); break;
    default: break;
  }
}

bool BeginConductorFieldEdit(int32_t row, int16_t column) {
  // An earlier edit is finished before the row is looked up, since committing it may move or
  // replace events and make an older pointer stale.
  if (IsConductorEditOpen()) CommitConductorEdit();
  ConductorEvent* e = ConductorRowEvent(row);
  if (e == nullptr || column < kColumnBar) return false;
  gEdit = ConductorEdit{};
  gEdit.row = row;
  gEdit.copy = gEdit.saved = *e;
  gEdit.numerator = std::max(e->flags & kConductorBeatsMask, 1);
  gEdit.denominator = ClocksPerWhole() / std::max<int32_t>(e->value, 1);
  ReadMeterFieldsAt(e->time, &gEdit.beatsPerBar, &gEdit.clocksPerBeat);
  SplitTimeFields(e->time, gEdit.time);
  if (e->type == kConductorKeySignature && column == kColumnValue2) {
    // The mode toggles at a press, the tonic kept.
    gEdit.copy.value = uint16_t(gEdit.copy.value ^ kMinorKey);
    // No entry was opened for the mode, so the commit goes straight to comparing the copy with the
    // saved event and writes the toggle as one undo step.
    CommitConductorEdit();
    return true;
  }
  int16_t columns[kEventListColumnCount];
  const int16_t n = RowFields(columns);
  int16_t chosen = 0;
  // Picks the last editable field at or left of the press, so a press in the second value column
  // of a tempo opens its only value.
  for (int16_t i = 0; i < n; ++i)
    if (columns[i] <= column) chosen = columns[i];
  if (chosen == 0) {
    gEdit.row = -1;
    return false;
  }
  OpenEntry(chosen);
  return true;
}

void CommitConductorEdit() {
  if (!IsConductorEditOpen()) return;
  if (gNumericEntry.flags != 0 && gNumericEntry.commit == EntryCommitted) {
    // Clearing afterEnd first keeps EntryEnded from running inside this commit, where it could
    // open another field or commit again.
    gNumericEntry.afterEnd = nullptr;
    CommitNumericEntry();
    if (gLastKey == kCharEscape) {
      gEdit.row = -1;
      return;
    }
  }
  // The time fields live outside the event, so comparing the bytes alone would miss a move.
  const bool changed = std::memcmp(&gEdit.copy, &gEdit.saved, sizeof gEdit.copy) != 0 || gEdit.timeChanged;
  // The row must stay set until WriteBack has run, as it finds the event by it. It is cleared
  // before the redraw that follows.
  if (changed) RunUndoable(WriteBack);
  gEdit.row = -1;
  if (changed) AfterConductorChange();
}

bool IsConductorEditOpen() { return gEdit.row >= 0; }

void InsertConductorEventOfType(uint8_t type) {
  if (gCurrentSection == nullptr) return;
  ConductorEvent e{};
  e.type = type;
  // The new event starts out selected, so a clear right after the insert removes it.
  e.flags = kConductorMarkBit;
  switch (type) {
    case kConductorTempo: e.value = kDefaultInsertedTempo; break;
    case kConductorKeySignature: e.value = 0; break;
    case kConductorTimeSignature: {
      // A new meter is 4/4: four beats in the flags, a quarter per beat and a whole note per bar,
      // or 480 and 1920 clocks at 480 per quarter.
      constexpr int32_t kBeats = 4;
      e.flags |= kBeats;
      e.value = uint16_t(std::max(gDocClocksPerQuarter, 1));
      e.clocksPerBar = uint16_t(ClocksPerWhole());
      break;
    }
    case kConductorMasterVolume:
      // The new event starts with the master volume already in force at the insert point, so it
      // changes nothing until it is edited.
      GetCurrentConductorStateAt(std::max(gSelectionStartTick, 1));
      e.value = uint16_t(std::clamp<int32_t>(gConductorState.masterVolume, 0, kMidiDataMask));
      break;
    default: return;
  }
  // A selection starting at tick 1 inserts at tick 2, which leaves the defaults alone and keeps
  // the event within reach of the clear command.
  gInsert = {e, std::max(gSelectionStartTick, kFirstInsertTick)};
  RunUndoable(InsertPending);
  AfterConductorChange();
}

void ClearSelectedConductorEvents() {
  if (gCurrentSection == nullptr || GetConductorList(gCurrentSection) == nullptr) return;
  RunUndoable(DeleteSelectedConductorPending);
  AfterConductorChange();
}

void RunConductorInsertCommand() {
  const uint8_t type = ChooseInsertType();
  if (type != 0) InsertConductorEventOfType(type);
}

void SetRangeToSelectedConductorEvents() {
  int32_t first = 1, last = 0;
  bool any = false;
  for (int32_t row = 0, count = CountConductorRows(); row < count; ++row) {
    const ConductorEvent* e = ConductorRowEvent(row);
    if ((e->flags & kConductorMarkBit) == 0) continue;
    if (!any) first = e->time;
    last = e->time;
    any = true;
  }
  // The end lies one tick past the last selected event so that the event falls inside: marks at
  // 481 and 1921 give 481 to 1922. With none selected the range is empty at tick 1.
  SetRangeTicks(first, any ? last + 1 : 1);
}

void SetSectionDefaultMeter(int32_t numerator, int32_t denominator) {
  if (gCurrentSection == nullptr) return;
  gEdit.numerator = std::clamp<int32_t>(numerator, 1, kMostBeats);
  gEdit.denominator = std::clamp<int32_t>(denominator, 1, kLargestDenominator);
  // Starting from an empty event keeps leftover flags of an earlier row edit out of the result;
  // only what StoreMeter computes is used.
  gEdit.copy = ConductorEvent{};
  StoreMeter();
  gConductorState.beatsPerBar = gEdit.numerator;
  gConductorState.clocksPerBar = gEdit.copy.clocksPerBar;
  RunUndoable(StoreDefaultMeter);
  AfterConductorChange();
}

void GetSectionHeaderBox(SectionHeaderBox box, Rect* out) {
  const int16_t top = kHeaderBoxGap / 2, bottom = int16_t(RowHeight() + kHeaderBoxGap);
  // Widths come from sample texts and the widest key name, not from the values shown, so the boxes
  // don't shift as values change.
  const int16_t meter = std::max<int16_t>(HeaderProbeWidth(kMeterProbe), kNarrowestMeterBox);
  int16_t widestKey = 0;
  for (int32_t tonic = 0; tonic < kPitchClasses; ++tonic) widestKey = std::max(widestKey, TbTextWidth(FormatKeyName(tonic)));
  Str255 major;
  GetScaleModeString(kModeMajor, major);
  Str255 insert;
  GetMiscString(kMiscInsertLabel, insert);
  // The insets on both sides and a little room, so that a text measured to
  // fit is never cut.
  const int16_t inner = 2 * kHeaderTextInset + kHeaderBoxSlack;
  const int16_t widths[] = {int16_t(meter + inner),           int16_t(meter + inner),
                            int16_t(widestKey + inner),       int16_t(TbTextWidth(major) + inner),
                            int16_t(HeaderProbeWidth(kTempoProbe) + inner), int16_t(TbTextWidth(insert) + inner)};
  int16_t left = gEventListColumns[kColumnBar].left;
  // Boxes are laid out one by one up to the wanted one, each starting 6 after the last, so the
  // widths must stay in the order of SectionHeaderBox. The last rectangle written is the answer.
  for (int16_t b = kHeaderNumerator; b <= box; ++b) {
    // The Insert box stands over the values when the defaults leave room.
    if (b == kHeaderInsert) left = std::max(left, gEventListColumns[kColumnValue1].left);
    *out = {top, left, bottom, int16_t(left + widths[b])};
    left = int16_t(out->right + kHeaderBoxSpace);
  }
}

void SetSectionDefaultKey(int32_t pitchClass, bool minor) {
  if (gCurrentSection == nullptr) return;
  // The second addition and remainder handle negative input: -1 becomes 11, and 14 becomes 2.
  const int32_t tonic = (pitchClass % kPitchClasses + kPitchClasses) % kPitchClasses;
  gPendingKey.key = uint8_t(KeySignatureFromPitchClass(tonic) | (minor ? kMinorKey : 0));
  // Choosing the key already set makes no undo step and doesn't mark the document changed.
  if (gPendingKey.key == gCurrentSection->defaultKey) return;
  RunUndoable(StoreDefaultKey);
  AfterConductorChange();
}

void SetSectionDefaultKey(int32_t pitchClass) {
  if (gCurrentSection == nullptr) return;
  SetSectionDefaultKey(pitchClass, (gCurrentSection->defaultKey & kMinorKey) != 0);
}

void SetSectionDefaultTempo(int32_t tenths) {
  if (gCurrentSection == nullptr) return;
  gDefaultValue = std::clamp<int32_t>(tenths, kLowestTempo, kHighestTempo);
  RunUndoable(StoreDefaultTempo);
  AfterConductorChange();
}

void UpdateSectionEventEditorScrollBar() { UpdateBar(); }

void ScrollSectionEventEditor(int16_t part) {
  const int32_t first = FirstRow();
  // A page is one row less than the window shows, so one row stays in sight for orientation: 12 of
  // 13. It is at least 1, so paging still moves in a tiny window.
  const int32_t page = std::max<int32_t>(VisibleRows() - 1, 1);
  int32_t wanted = first;
  switch (part) {
    case kEventScrollLineUp: wanted = first - 1; break;
    case kEventScrollLineDown: wanted = first + 1; break;
    case kEventScrollPageUp: wanted = first - page; break;
    case kEventScrollPageDown: wanted = first + page; break;
    default: break;
  }
  // The bar's range is brought up to date before its value is set, as rows or window size may have
  // changed since.
  UpdateBar();
  wanted = std::clamp<int32_t>(wanted, 0, std::max<int32_t>(CountConductorRows() - VisibleRows(), 0));
  if (!WindowOpen()) return;
  SetScrollBarValue(gSectionEventEditorWindow, 0, kAxisVertical, wanted);
  RedrawWindowWith(gSectionEventEditorWindow, PaintSectionEventEditor);
}

bool ConductorCellRect(int32_t row, int16_t column, Rect* out) {
  const int32_t index = row - FirstRow();
  if (!WindowOpen() || row < 0 || index < 0 || index >= VisibleRows() || column < 0 || column >= kEventListColumnCount)
    return false;
  const int16_t top = int16_t(ListTop() + index * RowHeight());
  *out = {top, gEventListColumns[column].left, int16_t(top + RowHeight()), gEventListColumns[column].right};
  return true;
}

namespace {

int32_t gConductorPlayRow = -1;

// One row in the band of visible row `visibleIndex`: the selection mark,
// the time, the label and the values.
void DrawConductorRow(int32_t visibleIndex, const ConductorEvent* event, const Rect& bounds) {
  const int16_t baseline = EraseListRowBand(int16_t(ListTop() + visibleIndex * RowHeight()), bounds);
  EventRowCells cells;
  FormatConductorRow(event, &cells);
  DrawTimeAndLabelCells(cells, baseline);
  for (int16_t column = kColumnValue1; column <= kColumnValue2; ++column)
    DrawListTextRight(gEventListColumns[column].right, baseline, cells.text[column]);
}

// The row of the last event at or before the tick; -1 before the first.
int32_t ConductorRowInForceAt(int32_t tick) {
  // Relies on the list being in time order. With events at 1, 1 and 481, tick 480 gives row 1, the
  // later of the two sharing a tick, and tick 500 gives row 2.
  int32_t row = -1;
  for (int32_t i = 0, count = CountConductorRows(); i < count; ++i) {
    const int32_t time = ConductorRowEvent(i)->time;
    if (time > tick) break;
    row = i;
  }
  return row;
}

}  // namespace

bool FollowSectionEventListPlayPosition() {
  if (!WindowOpen() || gCurrentSection == nullptr || gPlaySectionHandle != gCurrentSectionHandle) {
    // Read before the arrow is cleared, so the caller learns whether there was an arrow to remove.
    const bool marked = gConductorPlayRow >= 0;
    ClearSectionEventListPlayArrow();
    return marked;
  }
  const int32_t row = ConductorRowInForceAt(gTickCount.load());
  const int32_t first = FirstRow(), visible = VisibleRows();
  const bool outOfView = row >= 0 && (row < first || row >= first + visible);
  // Scrolling would move the rows away from under an open entry, whose field is placed only when
  // it opens. While typing, the arrow still moves but the list stays put.
  const bool typing = IsConductorEditOpen() || ((gNumericEntry.flags & kNumericEntryOpen) != 0 &&
                                                gNumericEntry.port == gSectionEventEditorWindow->port);
  if (outOfView && gFollowPlayback != 0 && !typing) {
    gConductorPlayRow = row;
    UpdateBar();
    // Scrolls just far enough: a row above the view becomes the top one, a row below it the bottom
    // one. Row 20 with 13 visible gives 20 - 13 + 1 = 8.
    SetScrollBarValue(gSectionEventEditorWindow, 0, kAxisVertical, row < first ? row : row - visible + 1);
    RedrawSectionEventEditor();
    return true;
  }
  if (row == gConductorPlayRow) return false;
  gConductorPlayRow = row;
  RedrawSectionEventEditor();
  return true;
}

int32_t SectionEventListPlayRow() { return gConductorPlayRow; }

void DeactivateSectionEventEditor() {
  // Covers header entries too, which have no row open. A row edit still open after this is
  // committed next.
  if (WindowOpen() && gNumericEntry.flags != 0 && gNumericEntry.port == gSectionEventEditorWindow->port)
    CommitNumericEntry();
  if (IsConductorEditOpen()) CommitConductorEdit();
}

void ClearSectionEventListPlayArrow() {
  if (gConductorPlayRow < 0) return;
  // Set before the redraw, because the painter reads this value to decide whether to draw the
  // arrow.
  gConductorPlayRow = -1;
  if (WindowOpen()) RedrawSectionEventEditor();
}

void PaintSectionEventEditor() {
  if (!WindowOpen() || gCurrentSection == nullptr) return;
  TbPort* saved = TbPortCurrentGet();
  FocusSectionEventEditor();
  SetEventListColors();
  // Comes before FirstRow is read, so painting uses a scroll bar whose range fits the current
  // number of rows.
  UpdateBar();
  DrawHeader();
  Rect bounds{};
  GetPortBoundsLocal(gSectionEventEditorWindow->port, &bounds);
  const int32_t first = FirstRow();
  const int32_t visible = VisibleRows();
  int32_t drawn = 0;
  for (int32_t row = first; row < CountConductorRows() && drawn < visible; ++row, ++drawn)
    DrawConductorRow(drawn, ConductorRowEvent(row), bounds);
  Rect rest = {int16_t(ListTop() + drawn * RowHeight()), bounds.left, bounds.bottom, bounds.right};
  if (rest.top < rest.bottom) TbRectErase(&rest);
  if (gConductorPlayRow >= first && gConductorPlayRow < first + drawn)
    DrawPlayArrowInRow(int16_t(ListTop() + (gConductorPlayRow - first + 1) * RowHeight()));
  // Drawn last, over the finished cells, or the row beneath would cover the entry.
  if ((gNumericEntry.flags & kNumericEntryOpen) != 0 && gNumericEntry.port == gSectionEventEditorWindow->port)
    DrawNumericEntry();
  TbPortCurrentSet(saved);
}

void ClickSectionEventEditor() {
  if (!WindowOpen()) return;
  // Open edits are finished before the press is located, since a commit can move rows or change
  // what a box shows. The port is focused afterwards, so the pointer is read in the list's
  // coordinates.
  if (gNumericEntry.flags != 0) CommitNumericEntry();
  if (IsConductorEditOpen()) CommitConductorEdit();
  FocusSectionEventEditor();
  const Point point = GetEventWhereLocal();
  if (point.v < ListTop()) {
    for (int16_t box = kHeaderNumerator; box <= kHeaderInsert; ++box) {
      Rect r{};
      GetSectionHeaderBox(SectionHeaderBox(box), &r);
      if (!TbPointInRect(point, &r)) continue;
      if (box == kHeaderInsert) {
        RunConductorInsertCommand();
      } else if (box == kHeaderMode) {
        SetSectionDefaultKey(TonicOfKey(gCurrentSection->defaultKey), (gCurrentSection->defaultKey & kMinorKey) == 0);
      } else {
        BeginHeaderEntry(SectionHeaderBox(box));
      }
      return;
    }
    return;
  }
  // With the list starting at 42 and rows 12 high, a press at 70 is (70 - 42) / 12 = 2 rows below
  // the first visible one.
  const int32_t row = FirstRow() + (point.v - ListTop()) / RowHeight();
  ConductorEvent* e = ConductorRowEvent(row);
  if (e == nullptr) return;
  int16_t column = kColumnMark;
  // Searches from the right for the first column starting at or before the pointer, so gaps belong
  // to the column on their left.
  for (int16_t c = kEventListColumnCount - 1; c >= 0; --c)
    if (point.h >= gEventListColumns[c].left) {
      column = c;
      break;
    }
  if (column != kColumnMark) {
    if (BeginConductorFieldEdit(row, column)) DragConductorFieldValue();
    return;
  }
  ClickConductorSelectionColumn(row);
}
