// Rows are drawn from the cached first-row offset, so a paint costs the
// visible rows whatever the track's length; only a change of the list
// (an edit, another track, another filter) walks it again.
#include "editors/event_editor_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "core/ui_hooks.h"
#include "editors/editor_rows.h"
#include "editors/controller_view_dialog.h"
#include "editors/editor_views.h"
#include "editors/event_dialog_hooks.h"
#include "editors/event_field_edit.h"
#include "editors/event_inserts.h"
#include "editors/event_list_rows.h"
#include "editors/lane_events.h"
#include "editors/scheme_drawing.h"
#include "editors/section_event_editor.h"
#include "editors/track_program_names.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/menu_switches.h"
#include "model/midi_bytes.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/resources.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/bitmaps.h"
#include "ui/menu_popups.h"
#include "ui/numeric_entry.h"
#include "ui/popup_menus.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/shell_commands.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"

// Shows the current track's events as scrolling rows under a header of boxes and column titles,
// and turns presses there into selection, edits, inserts, dialogs and track or bar changes. The
// scroll bar's value is the list's position, and rows are numbered among the events the filter
// shows, with an End row after the last. Row functions turn such a number into a byte offset in
// the track's event block, then walk by event length until a time of 0. After the events, the
// filter or the track change, the row cache must be invalidated before a row is looked up, then
// the list redrawn. Header boxes and cells are measured with the list font and laid-out columns,
// so both must be set up before drawing or hit testing. The dialog hooks start empty, so the click
// and insert paths test them first.
EventDialogHooks gEventDialogs = {};

namespace {

constexpr int16_t kTrackBoxTop = 5, kTrackBoxLeft = 44, kTrackBoxBottomGap = 4, kTrackBoxRightGap = 2;
// With a row height of 12 the Insert and Filter boxes span 24 to 39 and the Goto Bar box 25 to 40,
// one pixel lower. That extra pixel falls in the kHeaderGap left under the boxes.
constexpr int16_t kInsertBoxTop = 12, kGotoBarTop = 13, kBoxExtraHeight = 3;
constexpr int16_t kGotoBarGap = 3, kGotoBarRightPadding = 8, kBoxTextInset = 3;
constexpr int16_t kEventLabelInset = 4;
constexpr int16_t kHeaderGap = 2;
constexpr int16_t kInsertTitleEntry = 19, kFilterTitleEntry = 20, kShowAllButEntry = 21, kFilterAllButEntry = 22;
constexpr int16_t kFilterLabelEntry = 17, kGotoBarLabelEntry = 18;  // "Misc", from 0
constexpr int16_t kBarDigits = 4;
// The play arrow is drawn in the selection column with its top this far
// above the row's bottom.
constexpr int16_t kPlayArrowLeft = 4, kPlayArrowLift = 11;
constexpr int32_t kNoRow = -1;
// Holds a row number among the shown events, not an offset. It loses its meaning when the filter
// or the track changes, and those paths reset it to kNoRow. It may name a row scrolled out of
// view.
int32_t gPlayArrowRow = kNoRow;
// The presses in the selection column, for telling a double click.
SelectionColumnPresses gMarkPresses;

// Keeps the height at 1 or more because RowAtY, VisibleEventRows and the row drag divide by it,
// and the list height may still be 0.
int16_t RowHeight() { return gListRowHeight > 0 ? gListRowHeight : 1; }

bool WindowOpen() { return gEventEditorWindow != nullptr && gEventEditorWindow->port != nullptr; }

// Gives an empty rectangle while the window is closed, so VisibleEventRows then comes out as 0
// instead of reading a missing port.
Rect PortBounds() {
  Rect bounds{};
  if (WindowOpen()) GetPortBoundsLocal(gEventEditorWindow->port, &bounds);
  return bounds;
}

// The rows end left of the scroll bar.
Rect ListBounds() {
  Rect bounds = PortBounds();
  if (WindowOpen() && gEventEditorWindow->control1 != 0)
    bounds.right = int16_t(std::max<int32_t>(bounds.left, bounds.right - gScrollBarWidth));
  // The right edge was held at or beyond the left one, so a window narrower than its scroll bar
  // gives an empty width and not a negative one.
  return bounds;
}

// The bottom edge of the Insert and Filter boxes: 12 + 12 + 12 + 3 = 39 for a row height of 12. It
// must agree with the sums in GetEventHeaderBox, since the rows start from it.
int16_t BoxesBottom() { return int16_t(kInsertBoxTop + RowHeight() + RowHeight() + kBoxExtraHeight); }

StringPtr MiscString(int16_t entry, StringPtr text) { return GetMiscString(entry, text); }
StringPtr ListString(int16_t entry, StringPtr text) {
  // The string is appended to what the buffer holds, so a length left from earlier use has to be
  // cleared first.
  text[0] = 0;
  return AppendIndexedString(kListEventsStrings, entry, text);
}

// Takes its rectangle from GetEventHeaderBox, as ClickEventEditor does, so what is drawn and what
// answers a press stay in the same place.
void DrawBox(EventHeaderBox which, ConstStringPtr text) {
  Rect box{};
  GetEventHeaderBox(which, &box);
  TbRectErase(&box);
  TbRectFrame(&box);
  const Rect inside = {int16_t(box.top + kBoxTextInset), int16_t(box.left + kBoxTextInset),
                       int16_t(box.bottom - kBoxTextInset), int16_t(box.right - kBoxTextInset)};
  DrawFittedText(text, inside);
}

// Needs PrepareToDraw first, for the port, font, colours and columns. One text buffer serves all
// the labels, and each is drawn before the next overwrites it.
void DrawHeader() {
  const Rect bounds = ListBounds();
  Rect area = {bounds.top, bounds.left, int16_t(EventListTop()), bounds.right};
  TbRectErase(&area);
  Str255 text;
  // The track box: "Track#", the number and the name.
  ListString(kEntryTrackTitle, text);
  Str255 number;
  // Tracks count from 0 and are shown from 1, so track 0 reads " 1 ". The digits go after the
  // length byte, which is filled in from the C string's length on the next line.
  std::snprintf(reinterpret_cast<char*>(number + 1), 250, " %d ", gCurrentTrackNumber + 1);
  number[0] = uint8_t(std::strlen(reinterpret_cast<char*>(number + 1)));
  std::memcpy(text + text[0] + 1, number + 1, number[0]);
  text[0] = uint8_t(text[0] + number[0]);
  const uint8_t* name = GetTrackNamePString();
  // The name is cut to the room left in a Pascal string: after a six-letter title and " 12 " the
  // length is 10, so 245 bytes of name still fit.
  const int n = std::min<int>(name[0], 255 - text[0]);
  std::memcpy(text + text[0] + 1, name + 1, size_t(n));
  text[0] = uint8_t(text[0] + n);
  DrawBox(kBoxTrack, text);
  DrawBox(kBoxInsert, MiscString(kMiscInsertLabel, text));
  DrawBox(kBoxFilter, MiscString(kFilterLabelEntry, text));
  // "Goto Bar" and its value: the bar of the first visible row.
  Rect gotoBox{};
  GetEventHeaderBox(kBoxGotoBar, &gotoBox);
  DrawListText(gEventListColumns[kColumnBar].left, int16_t(gotoBox.bottom - kBoxTextInset - gListTextHeight),
               MiscString(kGotoBarLabelEntry, text));
  TbRectErase(&gotoBox);
  TbRectFrame(&gotoBox);
  const int32_t offset = GetFirstShownEvent();
  const EventBlock block = CurrentTrackEventBlock();
  int32_t bar = 0, beat = 0, clock = 0;
  // Without a row or an event block the bar stays 0, and the box shows 1.
  if (offset >= 0 && block.start != nullptr) {
    const auto* first = reinterpret_cast<const TrackEvent*>(block.start + offset);
    // A time of 0 marks the end of the list and is no position, so the End row takes the track's
    // end tick instead. The result is raised to at least 1, and the bar comes back counted from 0,
    // hence the + 1 below.
    TicksToBarBeatClock(std::max(first->time != 0 ? first->time : GetTrackEndTick(), 1), &bar, &beat, &clock);
  }
  std::snprintf(reinterpret_cast<char*>(text + 1), 250, "%d", bar + 1);
  text[0] = uint8_t(std::strlen(reinterpret_cast<char*>(text + 1)));
  DrawListTextRight(int16_t(gotoBox.right - kBoxTextInset), int16_t(gotoBox.bottom - kBoxTextInset - gListTextHeight),
                   text);
  // The column titles, one list line above the rows.
  const int16_t baseline = int16_t(EventListTop() - 1 - gListTextHeight);
  const EventListColumnEdges* c = gEventListColumns;
  DrawTimeColumnTitles(baseline);
  // When the labels don't fit, these four titles are left out altogether, and DrawTimeColumnTitles
  // has its own shorter form for the time columns.
  if (gEventListLabelsFit) {
    DrawListText(c[kColumnChannel].left, baseline, ListString(kEntryChannelTitle, text));
    DrawListText(c[kColumnValue1].left, baseline, ListString(kEntryPitchTitle, text));
    DrawListText(c[kColumnValue2].left, baseline, ListString(kEntryVelocitiesTitle, text));
    DrawListText(c[kColumnLength].left, baseline, ListString(kEntryDurationTitle, text));
  }
  // The rule lies on the last pixel line of the header. The first row's band starts one line
  // below, so erasing that row leaves the rule standing.
  TbPenMoveTo(bounds.left, int16_t(EventListTop() - 1));
  TbPenLineTo(bounds.right, int16_t(EventListTop() - 1));
}

// One row at its band: the mark, the time with its separators, the label
// and the values, numbers right-aligned in their columns.
void DrawEventRow(int32_t visibleIndex, const TrackEvent* event) {
  // The index counts from the top of the view, not of the list. Callers subtract EventListFirstRow
  // and check that the row is in view before they come here.
  const auto top = int16_t(EventListTop() + visibleIndex * RowHeight());
  const int16_t baseline = EraseListRowBand(top, ListBounds());
  EventRowCells cells;
  FormatEventRow(event, &cells);
  const EventListColumnEdges* c = gEventListColumns;
  DrawTimeAndLabelCells(cells, baseline);
  for (int16_t column = kColumnChannel; column < kEventListColumnCount; ++column) {
    // An empty cell is passed over, so a neighbour whose text spans it isn't drawn upon.
    if (cells.text[column][0] == 0) continue;
    const int16_t last = cells.spanTo[column];
    // The first value of a controller, program or channel pressure event is set as a right-aligned
    // number. For the other kinds it is treated as text and fitted into its cell from the left
    // edge.
    const bool named = column == kColumnValue1 && (event->status & 0xF0) != kEventKindController &&
                       (event->status & 0xF0) != kEventKindProgram &&
                       (event->status & 0xF0) != kEventKindChannelPressure;
    if (last > column || named) {
      // The cell reaches to the right edge of the last column its text spans. The larger of the
      // two columns is taken because a text without a span may give a smaller number, which would
      // turn the rectangle inside out.
      const Rect cell = {top, c[column].left, int16_t(top + RowHeight()), c[std::max(last, column)].right};
      DrawFittedText(cells.text[column], cell);
    } else {
      DrawListTextRight(c[column].right, baseline, cells.text[column]);
    }
  }
}

// The arrow on a row, when that row is in view (the port prepared).
void DrawPlayArrowAt(int32_t row) {
  const int32_t index = row - EventListFirstRow();
  if (row < 0 || index < 0 || index >= VisibleEventRows()) return;
  // The arrow is placed by the row's bottom edge, hence index + 1: with row 10 first in view, row
  // 12 has index 2 and its bottom lies three row heights below the list's top.
  DrawPlayArrowInRow(int16_t(EventListTop() + (index + 1) * RowHeight()));
}

// A row drawn again from its event, without the arrow (the port prepared).
void RedrawRow(int32_t row) {
  const int32_t index = row - EventListFirstRow();
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  // A row out of view, a missing row and kNoRow all end here without drawing, so callers may pass
  // gPlayArrowRow as it stands.
  if (row < 0 || index < 0 || index >= VisibleEventRows() || offset < 0 || block.start == nullptr) return;
  // Drawing the row erases its whole band first, and this is what takes the arrow away.
  DrawEventRow(index, reinterpret_cast<const TrackEvent*>(block.start + offset));
}

// Leaves the editor's port current. The painting and arrow functions therefore save the current
// port before calling this and put it back when done.
void PrepareToDraw() {
  TbPortCurrentSet(gEventEditorWindow->port);
  UseListFont();
  LayoutEventListColumns();
  SetEventListColors();
}

void UpdateBar() {
  if (!WindowOpen()) return;
  const int32_t visible = VisibleEventRows();
  SetScrollBarPage(gEventEditorWindow, 0, kAxisVertical, visible);
  // The count leaves out the End row, so 1 is added for it. With 100 events and 20 visible rows
  // the maximum is 81, and the last page then shows rows 81 to 100, row 100 being the End row.
  SetScrollBarMax(gEventEditorWindow, 0, kAxisVertical, std::max<int32_t>(CountShownEvents() + 1 - visible, 0));
}

// The same bound as the scroll bar's maximum in UpdateBar. The two must change together, or the
// list could stop short of its End row or scroll past it.
int32_t LastFirstRow() { return std::max<int32_t>(CountShownEvents() + 1 - VisibleEventRows(), 0); }

// Every event of the track deselected, but the kinds the filter shows.
void DeselectHiddenEvents() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  for (;;) {
    if (!EventHeadInBlock(e, block.end) || e->time == 0) return;
    const int32_t size = CheckedEventLength(e, block.end);
    // A length of 0 means the event can't be stepped over. Going on would test the same event
    // forever.
    if (size == 0) return;
    // Clears the selection bit alone, so the event's other flags survive.
    if (!EventPassesViewFilter(e)) e->flags &= uint8_t(~kEventSelected);
    e = EventAfter(e, size);
  }
}

// The row under a local point's vertical position (-1 above the rows).
int32_t RowAtY(int16_t v) {
  // This test has to come before the division, which rounds toward zero: with the top at 53 and a
  // row height of 12, a point at 50 would give -3 / 12 = 0 and hit the first row. A point below
  // the last event gives a row past the count, which callers must reject.
  if (v < EventListTop()) return -1;
  return EventListFirstRow() + (v - EventListTop()) / RowHeight();
}
int16_t ColumnAtX(int16_t h) {
  // Goes from right to left and takes the first column that starts at or before the point, so a
  // gap between two columns belongs to the one on its left. This relies on the left edges rising
  // with the column number.
  for (int16_t column = kEventListColumnCount - 1; column >= 0; --column)
    if (h >= gEventListColumns[column].left) return column;
  return kColumnMark;
}


// The event of a shown row (null past the last event).
TrackEvent* ShownRowEvent(int32_t row) {
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  if (offset < 0 || block.start == nullptr) return nullptr;
  auto* event = reinterpret_cast<TrackEvent*>(block.start + offset);
  // The End row has an offset too, but its time is 0. Returning null for it keeps callers from
  // setting flags on the list's end mark.
  return event->time != 0 ? event : nullptr;
}

// A note row the drag enters is heard while the song stands still, through
// the track's output; the insertion template is left as it was.
void AuditionNoteRow(const TrackEvent* event) {
  if (gPlaying != 0 || (event->status & 0xF0) != kEventKindNote) return;
  const EventTemplate saved = gEventTemplate;
  // The audition call takes no argument and gets its note through the insertion template, so the
  // event is copied there and the saved template put back afterwards.
  std::memcpy(&gEventTemplate, event, sizeof gEventTemplate);
  AuditionNoteOnCurrentTrack();
  gEventTemplate = saved;
}

// While the button stays down each row the pointer enters takes the state
// the pressed row took, so one drag either selects or deselects, and a
// note row entered is heard. The earliest time touched comes back in
// *earliest.
void DragSelectionOverRows(int32_t row, bool selecting, int32_t* earliest) {
  // The last row given is the last event, which keeps the End row out of the drag. First row and
  // visible count go in as functions because scrolling during the drag changes them.
  const ListRowsDrag list = {gEventEditorWindow->window, EventListTop(),   CountShownEvents() - 1, EventListFirstRow,
                             VisibleEventRows,           ScrollEventList, RedrawEventEditor};
  DragOverListRows(list, row, [&](int32_t r) {
    // Looked up anew for each row entered, as rows are known by number here and the events between
    // them may be hidden by the filter.
    TrackEvent* event = ShownRowEvent(r);
    if (event == nullptr) return;
    TakeDragChoice(event, kEventSelected, selecting, earliest);
    AuditionNoteRow(event);
  });
}

// A press in the selection column: the row's event selected (or, with
// shift, the edit range grows to it), a drag carrying that over the rows
// entered, then the song position moved to the earliest event touched; a
// double click opens the Graphic Editor at the event instead.
void ClickSelectionColumn(int32_t row, uint16_t modifiers) {
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  if (offset < 0 || block.start == nullptr) return;
  auto* event = reinterpret_cast<TrackEvent*>(block.start + offset);
  if (event->time == 0) return;
  // Tested before the selection is touched, so the second press of a pair opens the editor with
  // the selection the first press left. The test also records this press for the next one.
  if (IsSecondPressOn(&gMarkPresses, row)) {
    OpenGraphicEditorAtEvent(event, gCurrentTrack->laneKind, event->time);
    return;
  }
  // A plain press starts a new selection and clears the old one over the whole track, hidden
  // events included. Shift and command both keep what was selected.
  if ((modifiers & (kModifierShift | kModifierCommand)) == 0) {
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    while (EventHeadInBlock(e, block.end) && e->time != 0) {
      const int32_t size = CheckedEventLength(e, block.end);
      if (size == 0) break;
      e->flags &= uint8_t(~kEventSelected);
      e = EventAfter(e, size);
    }
  }
  if ((modifiers & kModifierShift) != 0) {
    // The range grows and doesn't shrink: with 480 to 960 selected, an event at 1200 gives 480 to
    // 1201, and one at 600 leaves it as it was. The end is put at least one tick past the event.
    SetRangeTicks(std::min(gSelectionStartTick, event->time), std::max(gSelectionEndTick, event->time + 1));
  }
  // Command flips the event's state, while a plain or shifted press selects it. The drag below
  // reads the state after this line, so a command press on a selected event deselects the rows it
  // crosses.
  event->flags = (modifiers & kModifierCommand) != 0 ? uint8_t(event->flags ^ kEventSelected)
                                                     : uint8_t(event->flags | kEventSelected);
  int32_t earliest = event->time;
  DragSelectionOverRows(row, (event->flags & kEventSelected) != 0, &earliest);
  // Comes after the drag has ended, because a drag upward can lower the earliest time below that
  // of the pressed event.
  LocateSongPosition(earliest);
  gEditors.InvalidateGraphicEditor();
}

// The program of a program row chosen from the names of the list, as one
// undo step through the row's edit.
void ChooseProgramOfRow(int32_t row, int32_t names) {
  // Calls the name hook without testing it, so the caller must have checked that it is filled, as
  // ClickEventEditor does.
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  if (offset < 0 || block.start == nullptr) return;
  const uint8_t program = reinterpret_cast<const ShortEvent*>(block.start + offset)->data1;
  const int32_t chosen = gEventDialogs.ChooseProgramByName(names, program);
  // Cancelling gives -1. That, an out-of-range answer and the program already set all leave before
  // an edit begins, so they add no undo step.
  if (chosen < 0 || chosen > kMidiDataMask || chosen == program) return;
  if (!BeginEventFieldEdit(row, kColumnValue1)) return;
  // The entry works in the numbers the user sees, so the offset of the output's numbering is
  // added: with an offset of 1, program 5 is entered as 6.
  SetNumericEntryValue(chosen + ShownProgramOffset());
  CommitEventEdit();
}

// The value typed into the Goto Bar box.
void GotoBarTyped() { GotoBarFromEventEditor(gNumericEntry.value); }

void BeginGotoBarEntry() {
  Rect box{};
  GetEventHeaderBox(kBoxGotoBar, &box);
  // The entry is limited to bars 1 to kLastEventListBar and hands its result to GotoBarTyped. It
  // opens without a value, so the current bar is put in afterwards.
  OpenInWindowEntry(gEventEditorWindow->port, box, 1, kLastEventListBar, kBarDigits, GotoBarTyped);
  int32_t bar = 0, beat = 0, clock = 0;
  const int32_t offset = GetFirstShownEvent();
  const EventBlock block = CurrentTrackEventBlock();
  if (offset >= 0 && block.start != nullptr)
    TicksToBarBeatClock(std::max(reinterpret_cast<const TrackEvent*>(block.start + offset)->time, 1), &bar, &beat, &clock);
  SetNumericEntryValue(bar + 1);
}

// The popup of a string list's entries (kPopupSeparatorEntry: a
// separator) under a header box; the 0-based entry chosen, or -1.
constexpr int16_t kPopupSeparatorEntry = -1;
// The title is item 0, disabled, so entry i of the array is item i + 1. The bits of checked and
// disabled count by entry, not by item, and the masks have room for 32 entries.
int16_t RunEntriesPopup(EventHeaderBox which, int16_t titleEntry, const int16_t* entries, int16_t count,
                        uint32_t checked, uint32_t disabled) {
  ResetPopupMenu();
  Str255 text;
  AddPopupItem(MiscString(titleEntry, text));
  DisablePopupItem(0);
  static const uint8_t kSeparator[] = {1, kPopupSeparatorMarker};
  for (int16_t i = 0; i < count; ++i) {
    AddPopupItem(entries[i] == kPopupSeparatorEntry ? kSeparator : ListString(entries[i], text));
    if ((checked >> i & 1) != 0) CheckPopupItem(int16_t(i + 1));
    if ((disabled >> i & 1) != 0) DisablePopupItem(int16_t(i + 1));
  }
  Rect box{};
  GetEventHeaderBox(which, &box);
  POINT corner{box.left, box.bottom};
  // The box is in window coordinates while the popup is placed on the screen.
  ClientToScreen(gEventEditorWindow->window, &corner);
  // A dismissed menu and a selection of the title both count as no choice. Otherwise the title is
  // taken off again: item 3 returns 2.
  if (RunPopupMenu(int16_t(corner.y), int16_t(corner.x), 1, true) == 0 || gPopupSelection < 1) return -1;
  return int16_t(gPopupSelection - 1);
}

}  // namespace

void SetEventListColors() {
  // The scheme's colours of the event lists.
  constexpr int16_t kEventListGround = 34, kEventListText = 37;
  SetSchemeBackColor(kEventListGround);
  SetSchemeForeColor(kEventListText);
}

void DrawListText(int16_t x, int16_t baseline, ConstStringPtr text) {
  TbPenMoveTo(x, baseline);
  TbTextDraw(text);
}

// Clears one row's full width and returns the height at which the row's text is to be drawn, so
// erasing and text placement use the same bottom edge.
int16_t EraseListRowBand(int16_t top, const Rect& bounds) {
  Rect band = {top, bounds.left, int16_t(top + RowHeight()), bounds.right};
  TbRectErase(&band);
  return int16_t(band.bottom - gListTextHeight);
}

// The width is measured in the current port's font, so the list font has to be set. A text 18
// pixels wide with its right edge at 100 starts at 82, and one wider than its column runs out over
// the left neighbour.
void DrawListTextRight(int16_t right, int16_t baseline, ConstStringPtr text) {
  TbPenMoveTo(int16_t(right - TbTextWidth(text)), baseline);
  TbTextDraw(text);
}

void DrawTimeColumnTitles(int16_t baseline) {
  Str255 text;
  const EventListColumnEdges* c = gEventListColumns;
  // Three forms: the titles of the other time display, which lie three entries further on, the
  // bar, beat and clock titles when they fit, or one title for all the time columns when they
  // don't.
  if (gDocHeader.eventListDisplay != 0) {
    for (int16_t i = 0; i < kTimeFieldCount; ++i)
      DrawListText(c[kColumnBar + i].left, baseline, ListString(int16_t(kEntryTimeTitles + 3 + i), text));
  } else if (gEventListLabelsFit) {
    // "Beat" starts left of its narrow column, as the layout's fit test
    // allows it.
    for (int16_t i = 0; i < 3; ++i) {
      const int16_t x = int16_t(c[kColumnBar + i].left - (kColumnBar + i == kColumnBeat ? kBeatTitleShift : 0));
      DrawListText(x, baseline, ListString(int16_t(kEntryTimeTitles + i), text));
    }
  } else {
    DrawListText(c[kColumnBar].left, baseline, ListString(kEntryTimeTitles + kTimeTitleTime, text));
  }
  DrawListText(int16_t(c[kColumnLabel].left + kEventLabelInset), baseline, ListString(kEntryEventTitle, text));
}

void DrawTimeAndLabelCells(const EventRowCells& cells, int16_t baseline) {
  const EventListColumnEdges* c = gEventListColumns;
  if (cells.selected) {
    static const uint8_t kMark[] = {3, 0xE2, 0x80, 0xA2};
    DrawListText(c[kColumnMark].left, baseline, kMark);
  }
  static const uint8_t kColon[] = {1, ':'};
  // The display setting decides how many time columns a row fills, so the colons end with that
  // column and none trails the last number.
  const int16_t lastTime = gDocHeader.eventListDisplay != 0 ? kColumnSubframes : kColumnClock;
  for (int16_t column = kColumnBar; column <= lastTime; ++column) {
    DrawListTextRight(c[column].right, baseline, cells.text[column]);
    // The number before it ends at this same edge, so the colon follows directly in the gap to the
    // next column.
    if (column < lastTime) DrawListText(c[column].right, baseline, kColon);
  }
  DrawListText(int16_t(c[kColumnLabel].left + kEventLabelInset), baseline, cells.text[kColumnLabel]);
}

// Depends on the current font for the Goto Bar label's width and on the laid-out columns, so both
// must be set first. Painting, hit testing, the popups and the bar entry all ask here for their
// box.
void GetEventHeaderBox(EventHeaderBox box, Rect* out) {
  const Rect content = ListBounds();
  const EventListColumnEdges* c = gEventListColumns;
  const int16_t row = RowHeight();
  switch (box) {
    case kBoxTrack:
      *out = {kTrackBoxTop, kTrackBoxLeft, std::min<int16_t>(int16_t(row + kTrackBoxBottomGap), content.bottom),
              std::min<int16_t>(int16_t(gEventListWidth - kTrackBoxRightGap), content.right)};
      break;
    case kBoxInsert:
      *out = {int16_t(kInsertBoxTop + row), c[kColumnChannel].left, int16_t(kInsertBoxTop + 2 * row + kBoxExtraHeight),
              c[kColumnValue2].right};
      break;
    case kBoxGotoBar: {
      Str255 label;
      // The box starts after its label, so a longer label text pushes it right. Its right edge is
      // kept at least one pixel beyond the left.
      const int16_t left = int16_t(c[kColumnBar].left + kGotoBarGap + TbTextWidth(GetMiscString(kGotoBarLabelEntry, label)));
      *out = {int16_t(kGotoBarTop + row), left, int16_t(kGotoBarTop + 2 * row + kBoxExtraHeight),
              std::max<int16_t>(int16_t(left + 1), int16_t(c[kColumnLabel].left + kGotoBarRightPadding))};
      break;
    }
    // Starts at the third value column and is as wide as the Insert box: with the channel column
    // at 200, the second value ending at 300 and the third starting at 310, it spans 310 to 410.
    case kBoxFilter:
      *out = {int16_t(kInsertBoxTop + row), c[kColumnValue3].left, int16_t(kInsertBoxTop + 2 * row + kBoxExtraHeight),
              int16_t(c[kColumnValue3].left + c[kColumnValue2].right - c[kColumnChannel].left)};
      break;
  }
}

// The boxes, a gap and one line of column titles lie above the rows: 39 + 2 + 12 = 53 for a row
// height of 12. It follows from the row height alone, so it holds without an open window.
int16_t EventListTop() { return int16_t(BoxesBottom() + kHeaderGap + RowHeight()); }

int32_t VisibleEventRows() {
  const Rect bounds = PortBounds();
  // Counts whole rows. With the window's bottom at 300, the list's top at 53 and 12 pixels a row,
  // 247 / 12 gives 20, and the 7 pixels left over are erased by DrawEventRows.
  return std::max<int32_t>((bounds.bottom - EventListTop()) / RowHeight(), 0);
}

int32_t EventListFirstRow() {
  if (!WindowOpen()) return 0;
  // The bar may still hold a value from a longer list, so it is limited to the present count. The
  // highest value allowed is the End row.
  return std::clamp<int32_t>(GetScrollBarValue(gEventEditorWindow, 0, kAxisVertical), 0, CountShownEvents());
}

void SetEventListFirstRow(int32_t row) {
  if (!WindowOpen()) return;
  // The bar's page and maximum are brought up to date before the value is set, so the new value is
  // measured against the present list. This doesn't redraw, which is left to the caller.
  UpdateBar();
  SetScrollBarValue(gEventEditorWindow, 0, kAxisVertical, std::clamp<int32_t>(row, 0, LastFirstRow()));
}

TbPort* EventEditorPort() { return WindowOpen() ? gEventEditorWindow->port : nullptr; }

// Answers false, with the output untouched, for a row not wholly in view or a column that doesn't
// exist. A cell can therefore lose its rectangle when the list scrolls.
bool EventCellRect(int32_t row, int16_t column, Rect* out) {
  const int32_t index = row - EventListFirstRow();
  if (!WindowOpen() || row < 0 || index < 0 || index >= VisibleEventRows() || column < 0 ||
      column >= kEventListColumnCount)
    return false;
  const int16_t top = int16_t(EventListTop() + index * RowHeight());
  *out = {top, gEventListColumns[column].left, int16_t(top + RowHeight()), gEventListColumns[column].right};
  return true;
}

namespace {

// The tags' pairs (see the "LHelpTags" list).
enum EventListTag : int16_t {
  kTagSelect = 0,
  kTagBar = 1,
  kTagFrame = 4,
  kTagBits = 5,
  kTagEventType = 6,
  kTagChannel = 7,
  kTagPitch = 8,
  kTagHour = 15,
  kTagController = 18,
  kTagValue = 19,
  kTagSubsectionName = 20,
};

// The tag of a column of a row whose event has the kind (0 for the End
// row); -1 for none.
int16_t EventColumnTag(int16_t column, uint8_t kind) {
  if (column == kColumnMark) return kTagSelect;
  if (column <= kColumnClock) {
    const bool smpte = gDocHeader.eventListDisplay != 0;
    // The tags follow the order of the columns, so the column's distance from the bar column is
    // added: the bar column gives 1 or 15, the next one 2 or 16.
    return int16_t((smpte ? kTagHour : kTagBar) + column - kColumnBar);
  }
  if (column == kColumnFrames) return kTagFrame;
  if (column == kColumnSubframes) return kTagBits;
  if (kind == 0) return -1;  // the End row holds only its time
  if (column == kColumnLabel) return kTagEventType;
  // Comes before the channel test, because a subsection's name fills the channel column as well as
  // the values and would otherwise get the channel's tag there.
  if (kind == kEventKindSubsection && column >= kColumnChannel && column <= kColumnValue3) return kTagSubsectionName;
  if (column == kColumnChannel) return kTagChannel;
  switch (kind) {
    case kEventKindNote: return int16_t(kTagPitch + column - kColumnValue1);
    case kEventKindPolyPressure: return column == kColumnValue1 ? kTagPitch : kTagValue;
    case kEventKindController: return column == kColumnValue1 ? kTagController : kTagValue;
    default: return kTagValue;
  }
}

}  // namespace

bool GetEventEditorHelpTag(Point where, HelpTagRecord* record) {
  if (!WindowOpen()) return false;
  const int32_t row = RowAtY(where.v);
  // A row equal to the count is the End row and is let through, as its time columns have tags.
  if (row < 0 || row > CountShownEvents() || where.h >= gEventListColumns[kEventListColumnCount - 1].right)
    return false;
  const int16_t column = ColumnAtX(where.h);
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  if (offset < 0 || block.start == nullptr) return false;
  const auto* event = reinterpret_cast<const TrackEvent*>(block.start + offset);
  // The End row's status is not read as a kind. It passes 0, which leaves tags to its mark and
  // time columns.
  const int16_t tag = EventColumnTag(column, event->time != 0 ? uint8_t(event->status & 0xF0) : 0);
  Rect cell{};
  if (tag < 0 || !EventCellRect(row, column, &cell)) return false;
  record->stringList = kEventListHelpTags;
  // The strings lie in pairs counted from 1, so tag 4 takes its title from string 9.
  TbStringListGet(record->title, kEventListHelpTags, int16_t(2 * tag + 1));
  record->text[0] = 0;
  // The cell is handed back through the shared scratch rectangle, as the record isn't given it
  // here.
  gScratchRect = cell;
  return true;
}

// Scrolls no further than needed. With row 10 first and 20 visible, row 35 makes row 16 the first,
// while a row already in view changes nothing. The caller redraws.
void RevealEventRow(int32_t row) {
  if (!WindowOpen() || row < 0) return;
  const int32_t first = EventListFirstRow();
  const int32_t visible = std::max<int32_t>(VisibleEventRows(), 1);
  if (row < first) {
    SetEventListFirstRow(row);
  } else if (row >= first + visible) {
    SetEventListFirstRow(row - visible + 1);
  }
}

void DrawEventRows() {
  if (!WindowOpen()) return;
  const EventBlock block = CurrentTrackEventBlock();
  const int32_t visible = VisibleEventRows();
  const int32_t first = EventListFirstRow();
  // The row number is turned into an offset once, and the walk then goes from event to event,
  // counting those the filter passes.
  int32_t offset = ShownEventOffset(first);
  int32_t drawn = 0;
  if (block.start != nullptr && offset >= 0) {
    auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
    while (drawn < visible) {
      // The end mark is drawn whatever the filter says, which gives the End row. The next test
      // stops the walk there, since nothing follows it.
      if (e->time == 0 || EventPassesViewFilter(e)) DrawEventRow(drawn++, e);
      if (e->time == 0) break;
      const int32_t size = CheckedEventLength(e, block.end);
      if (size == 0) break;
      e = EventAfter(e, size);
    }
  }
  const Rect bounds = ListBounds();
  // Covers the space under the last row drawn, including the strip too low for a whole row, where
  // old rows would otherwise remain after scrolling or deleting.
  Rect rest = {int16_t(EventListTop() + drawn * RowHeight()), bounds.left, bounds.bottom, bounds.right};
  if (rest.top < rest.bottom) TbRectErase(&rest);
  // The arrow and an open number entry come last, because the rows and header drawn before them
  // would cover them.
  DrawPlayArrowAt(gPlayArrowRow);
  if ((gNumericEntry.flags & kNumericEntryOpen) != 0 && gNumericEntry.port == gEventEditorWindow->port)
    DrawNumericEntry();
}

void PaintEventEditor() {
  if (!WindowOpen()) return;
  TbPort* saved = TbPortCurrentGet();
  PrepareToDraw();
  // The first row is read from the scroll bar, so the bar is updated before the header and the
  // rows ask for it.
  UpdateBar();
  DrawHeader();
  DrawEventRows();
  TbPortCurrentSet(saved);
}

void RedrawEventEditor() {
  if (!WindowOpen()) return;
  UpdateBar();
  RedrawWindowWith(gEventEditorWindow, PaintEventEditor);
}

void UpdateEventEditorScrollBar() { UpdateBar(); }

void ScrollEventList(int16_t part) {
  const int32_t first = EventListFirstRow();
  // A page is one row less than the view, so one row stays visible as a guide: 20 visible rows
  // move by 19.
  const int32_t page = std::max<int32_t>(VisibleEventRows() - 1, 1);
  int32_t wanted = first;
  switch (part) {
    case kEventScrollLineUp: wanted = first - 1; break;
    case kEventScrollLineDown: wanted = first + 1; break;
    case kEventScrollPageUp: wanted = first - page; break;
    case kEventScrollPageDown: wanted = first + page; break;
    case kEventScrollThumb: wanted = first; break;
    default: return;
  }
  wanted = std::clamp<int32_t>(wanted, 0, LastFirstRow());
  // A thumb drag has moved the bar before this runs, so the wanted row equals the first one
  // although the rows on screen are still the old ones. It must be redrawn all the same.
  if (wanted == first && part != kEventScrollThumb) return;
  SetEventListFirstRow(wanted);
  RedrawEventEditor();
}

void LocateEventListToTime(int32_t tick) {
  SetEventListFirstRow(ShownRowAtTime(tick));
  RedrawEventEditor();
}

// Returns true when the arrow moved to another row or the list scrolled. With following off or an
// entry open, an out-of-view row is merely noted and the arrow appears once that row is in view.
bool FollowEventListPlayPosition() {
  if (!WindowOpen()) return false;
  const int32_t row = ShownRowAtTime(gTickCount.load());
  const int32_t first = EventListFirstRow();
  const bool outOfView = row < first || row >= first + VisibleEventRows();
  // Scrolling would move the rows away under a field or number being typed, so the list stays put
  // while one is open in this window.
  const bool typing = IsEventFieldEditOpen() ||
                      ((gNumericEntry.flags & kNumericEntryOpen) != 0 && gNumericEntry.port == gEventEditorWindow->port);
  if (outOfView && gFollowPlayback != 0 && !typing) {
    // Set before the redraw, which draws the arrow from this variable.
    gPlayArrowRow = row;
    SetEventListFirstRow(row);
    RedrawEventEditor();
    return true;
  }
  if (row == gPlayArrowRow) return false;
  TbPort* saved = TbPortCurrentGet();
  PrepareToDraw();
  // The old row is restored before the new arrow is drawn, so two arrows don't show at once.
  RedrawRow(gPlayArrowRow);
  gPlayArrowRow = row;
  DrawPlayArrowAt(row);
  TbPortCurrentSet(saved);
  return true;
}

// Runs its own loop until the button is released and calls enter for rows the pointer reaches. The
// row pressed isn't entered at the start, so the caller has to deal with it beforehand.
void DragOverListRows(const ListRowsDrag& list, int32_t row, const std::function<void(int32_t)>& enter) {
  if (list.lastRow < 0) return;
  // Capture keeps the mouse with this window when the pointer leaves it, which is what allows
  // scrolling beyond the edges.
  SetCapture(list.window);
  int32_t last = row;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const int32_t visible = std::max<int32_t>(list.visibleRows(), 1);
    const int16_t v = gMousePoint.v;
    int32_t at = list.firstRow() + (v - list.top) / RowHeight();
    // Above or below the rows the list scrolls one line per pass, and the first row is asked for
    // again because the scroll has changed it. The row at that edge then counts as the one under
    // the pointer.
    if (v < list.top) {
      list.scroll(kEventScrollLineUp);
      at = list.firstRow();
    } else if (v >= list.top + visible * RowHeight()) {
      list.scroll(kEventScrollLineDown);
      at = list.firstRow() + visible - 1;
    }
    // Keeps the drag on real rows when the list is shorter than the window.
    at = std::clamp<int32_t>(at, 0, list.lastRow);
    if (at == last) continue;
    const int32_t step = at > last ? 1 : -1;
    // A quick pointer can skip rows between two passes, so those in between are entered too: from
    // row 5 to row 9 it enters 6, 7, 8 and 9, and upward it steps the other way.
    for (int32_t r = last + step;; r += step) {
      enter(r);
      if (r == at) break;
    }
    last = at;
    list.redraw();
  }
  ReleaseCapture();
}

bool IsSecondPressOn(SelectionColumnPresses* presses, int32_t row) {
  const uint32_t when = gEventRecord.when;
  // The times are unsigned, so a press time earlier than the stored one is ruled out before
  // subtracting; the difference would wrap to a huge number. The limit is in milliseconds.
  const bool twice = row == presses->row && when >= presses->time && when - presses->time <= GetDoubleClickTime();
  // A third press starts a new pair.
  presses->row = twice ? -1 : row;
  presses->time = when;
  return twice;
}

void DrawPlayArrowInRow(int16_t rowBottom) { DrawBitmapAt(kPlayArrowLeft, rowBottom, kPlayArrowLift, kPlayArrowBitmap); }

int32_t EventListPlayRow() { return gPlayArrowRow; }

void ClearEventListPlayArrow() {
  const int32_t row = gPlayArrowRow;
  // Cleared before the row is redrawn and even when the window is closed, so a later paint doesn't
  // bring the arrow back.
  gPlayArrowRow = kNoRow;
  if (!WindowOpen() || row == kNoRow) return;
  TbPort* saved = TbPortCurrentGet();
  PrepareToDraw();
  RedrawRow(row);
  TbPortCurrentSet(saved);
}

bool EventEditorIdle() {
  // While the song plays or a recording waits for its first note, the
  // input is the recording's.
  if (gPlaying != 0 || TransportRequestHas(kTransportRecordStart | kTransportPunch)) return false;
  return TakePitchFromMidiInput();
}

void ActivateEventEditor(bool active) {
  if (!active) {
    // The number entry is shared between windows, so it is committed here only if it is open in
    // this editor's port.
    if (gNumericEntry.flags != 0 && gNumericEntry.port == EventEditorPort()) CommitNumericEntry();
    CommitEventEdit();
    return;
  }
  // The track may have changed while another window was in front, so rows are looked up afresh.
  // The list then goes to the selection start, unless it is following playback and keeps its
  // place.
  InvalidateEventListCache();
  if (gPlaying && gFollowPlayback != 0) {
    RedrawEventEditor();
    return;
  }
  LocateEventListToTime(gSelectionStartTick);
}

void ClickEventEditor() {
  if (!WindowOpen()) return;
  // Open entries are finished first, because committing can change the events, and the rows and
  // offsets below must come from the list as it is afterwards.
  if (gNumericEntry.flags != 0) CommitNumericEntry();
  if (IsEventFieldEditOpen()) CommitEventEdit();
  TbPortCurrentSet(gEventEditorWindow->port);
  UseListFont();
  // Hit testing uses the same font and column edges as painting, and another window may have
  // changed the current port since then.
  LayoutEventListColumns();
  const Point point = GetEventWhereLocal();
  const uint16_t modifiers = gEventRecord.modifiers;
  if (point.v < EventListTop()) {
    const EventHeaderBox boxes[] = {kBoxTrack, kBoxInsert, kBoxGotoBar, kBoxFilter};
    for (EventHeaderBox which : boxes) {
      Rect box{};
      GetEventHeaderBox(which, &box);
      if (!TbPointInRect(point, &box)) continue;
      switch (which) {
        case kBoxTrack: ChooseEventEditorTrack(); break;
        case kBoxInsert: RunEventInsertCommand(); break;
        case kBoxGotoBar: BeginGotoBarEntry(); break;
        case kBoxFilter: RunViewFilterPopup(); break;
      }
      return;
    }
    return;
  }
  const int32_t row = RowAtY(point.v);
  // The End row is accepted here, as its time can be a field to edit. Anything lower is empty
  // space.
  if (row < 0 || row > CountShownEvents()) return;
  const int16_t column = ColumnAtX(point.h);
  if (column == kColumnMark) {
    ClickSelectionColumn(row, modifiers);
    RedrawEventEditor();
    return;
  }
  // A SysEx row's values and a subsection's name open their dialogs.
  const int32_t offset = ShownEventOffset(row);
  const EventBlock block = CurrentTrackEventBlock();
  if (offset < 0 || block.start == nullptr) return;
  const auto* event = reinterpret_cast<const TrackEvent*>(block.start + offset);
  const uint8_t kind = event->status & 0xF0;
  if (event->time != 0 && kind == kEventKindSysex && column >= kColumnChannel) {
    if (gEventDialogs.RunSysExEditDialog != nullptr) gEventDialogs.RunSysExEditDialog(offset);
    // Done whatever item ended the dialog, as its answer isn't looked at and the event may have
    // changed in content or length.
    InvalidateEventListCache();
    RedrawEventEditor();
    return;
  }
  // A program number with names to choose from is chosen by name.
  int32_t names = -1;
  if (event->time != 0 && kind == kEventKindProgram && column == kColumnValue1 &&
      gEventDialogs.ChooseProgramByName != nullptr && FindTrackProgramNames(&names)) {
    // Reached when the hook is filled and a name list was found. Without names the press goes on
    // to the ordinary number edit below.
    ChooseProgramOfRow(row, names);
    return;
  }
  // The length column is left out, so a press there edits the length as a field and doesn't open
  // the dialog.
  if (event->time != 0 && kind == kEventKindSubsection && column >= kColumnChannel && column < kColumnLength) {
    if (gEventDialogs.RunSubsectionEventDialog != nullptr) gEventDialogs.RunSubsectionEventDialog(offset);
    InvalidateEventListCache();
    RedrawEventEditor();
    return;
  }
  // The press that opens a field also starts dragging its value, so click and drag are one
  // gesture. A cell that can't be edited does nothing.
  if (BeginEventFieldEdit(row, column)) DragEventFieldValue();
}

void InsertEventFromEditor(int16_t entry) {
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return;
  // Time 0 marks the end of an event list, so an insert at the very start goes to tick 1.
  const int32_t tick = std::max(gSelectionStartTick, 1);
  if (entry == kEntryBankSelect) {
    // A program chosen by name, after its list's bank select.
    int32_t names = -1;
    if (!FindTrackProgramNames(&names) || gEventDialogs.ChooseProgramByName == nullptr) return;
    const int32_t program = gEventDialogs.ChooseProgramByName(names, gCurrentTrack->program);
    if (program < 0 || InsertBankSelect(tick, names, program) != noErr) return;
  } else {
    // Nothing inserted leaves the list and its view as they were.
    const OSErr inserted = entry == kEntrySysEx ? InsertEventOfType(tick, kInsertSysEx, 0, 0, true)
                                                : InsertDefaultEvent(tick, int16_t(entry - kEntryNote + kInsertNote));
    // The kind passed above is the entry's distance from kEntryNote added to kInsertNote, so the
    // popup's entries and the insert kinds must stay in the same order.
    if (inserted != noErr) return;
  }
  // The new event shifts the rows after it, so the cache is dropped before its offset is turned
  // into a row number.
  InvalidateEventListCache();
  // The new event's row comes into view.
  RevealEventRow(ShownRowOfOffset(gInsertedEventOffset));
  RedrawEventEditor();
}

void RunEventInsertCommand() {
  // The kinds, then Bank Select, offered while the track's output has
  // program names.
  const int16_t entries[] = {kEntryNote,     kEntryNote + 1, kEntryNote + 2, kEntryNote + 3,
                             kEntryNote + 4, kEntryNote + 5, kEntrySysEx,    kEntryBankSelect};
  constexpr int16_t kCount = int16_t(sizeof entries / sizeof entries[0]);
  int32_t names = -1;
  const bool banks = HasCurrentTrack() && FindTrackProgramNames(&names) && gEventDialogs.ChooseProgramByName != nullptr;
  // Bank Select is the last of the eight entries, so it is disabled through bit 7 when there are
  // no names.
  const int16_t choice = RunEntriesPopup(kBoxInsert, kInsertTitleEntry, entries, kCount, 0, banks ? 0 : 1u << (kCount - 1));
  if (choice >= 0) InsertEventFromEditor(entries[choice]);
}

void AfterViewFilterChange() {
  // Takes hidden events out of the selection, so later work on the selection doesn't touch events
  // the list no longer shows. It relies on the filter being set already.
  DeselectHiddenEvents();
  InvalidateEventListCache();
  // The rows are counted anew: the arrow finds its row at the next step.
  gPlayArrowRow = kNoRow;
  SetEventListFirstRow(ShownRowAtTime(gSelectionStartTick));
  RedrawEventEditor();
}

void ApplyViewFilterChoice(int16_t kindBit, uint16_t modifiers) {
  if (kindBit < 0 || kindBit >= kFilteredKindCount) return;
  // Shift shows all kinds and option hides them all, and the flip below then changes the chosen
  // one: shift gives all but that kind, option that kind alone, and no modifier just toggles it.
  if ((modifiers & kModifierShift) != 0) gEventViewFilter = kEventViewAll;
  if ((modifiers & kModifierOption) != 0) {
    gEventViewFilter = 0;
    SetAllControllersShown(false);
  }
  if ((modifiers & kModifierShift) != 0) SetAllControllersShown(true);
  gEventViewFilter ^= uint16_t(1u << kindBit);
  // The controllers have a filter of their own, and it follows the controller bit. Otherwise the
  // kind could be shown with all its controllers hidden.
  if (kindBit == kFilterController) SetAllControllersShown((gEventViewFilter >> kFilterController & 1) != 0);
  AfterViewFilterChange();
}

void RunViewFilterPopup() {
  // Read before the menu runs, so the title shown and the choice carried out go by the same keys.
  const uint16_t modifiers = gEventRecord.modifiers;
  const int16_t title = (modifiers & kModifierShift) != 0    ? kShowAllButEntry
                        : (modifiers & kModifierOption) != 0 ? kFilterAllButEntry
                                                             : kFilterTitleEntry;
  // A kind is checked while it is filtered out.
  const uint32_t hidden = uint32_t(~gEventViewFilter) & ((1u << kFilteredKindCount) - 1);
  // The kinds, then the controllers' own choice and the data shown: the
  // list shows MIDI data always, and audio and effect automation never.
  const int16_t entries[] = {kEntryNote,           kEntryNote + 1,       kEntryNote + 2,
                             kEntryNote + 3,       kEntryNote + 4,       kEntryNote + 5,
                             kEntryNote + 6,       kEntryNote + 7,       kPopupSeparatorEntry,
                             kEntrySpecifyControllers, kPopupSeparatorEntry, kEntryShowMidiData,
                             kEntryShowAutomation};
  constexpr int16_t kCount = int16_t(sizeof entries / sizeof entries[0]);
  constexpr int16_t kSpecifyIndex = kFilteredKindCount + 1, kMidiDataIndex = kCount - 2;
  // Bits count by entry: 8 and 10 are the separators and 12 the automation entry. This holds while
  // kFilteredKindCount equals the eight kinds listed before the first separator.
  const uint32_t disabled = 1u << kFilteredKindCount | 1u << (kSpecifyIndex + 1) | 1u << (kCount - 1);
  const int16_t choice = RunEntriesPopup(kBoxFilter, title, entries, kCount, hidden | 1u << kMidiDataIndex, disabled);
  // An index below the kind count is also the filter's bit number. The MIDI data entry stays
  // enabled but matches neither branch, so choosing it changes nothing.
  if (choice >= 0 && choice < kFilteredKindCount) {
    ApplyViewFilterChoice(choice, modifiers);
  } else if (choice == kSpecifyIndex && RunControllerViewDialog() == kItemOk) {
    AfterViewFilterChange();
  }
}

void GotoBarFromEventEditor(int32_t bar) {
  bar = std::clamp<int32_t>(bar, 1, kLastEventListBar);
  // Bars are typed from 1 and counted from 0 in the conversion, so bar 5 asks for bar 4. A
  // negative tick means there is no such place, and neither the song position nor the list moves.
  const int32_t tick = BarToTicks(bar - 1);
  if (tick < 0) return;
  LocateSongPosition(tick);
  LocateEventListToTime(tick);
}

void ShowTrackInEventEditor(int32_t trackNumber) {
  if (GetTrackByNumber(trackNumber) == nullptr) return;
  // The open edit belongs to the track shown so far, so it is committed before another track
  // becomes the current one.
  if (IsEventFieldEditOpen()) CommitEventEdit();
  SelectTrackNumber(trackNumber);
  InvalidateEventListCache();
  gPlayArrowRow = kNoRow;
  SetEventListFirstRow(0);
  gEditors.RedrawTrackViews(true);
  RedrawEventEditor();
}

void ChooseEventEditorTrack() {
  if (gCurrentSection == nullptr) return;
  ResetPopupMenu();
  // Maps popup items to track numbers, as numbers without a track are skipped: with tracks 0, 2
  // and 5, item 2 stands for track 5.
  int32_t numbers[kMaxTracksPerSection];
  int16_t count = 0, current = 0;
  for (int32_t number = 0; number <= kMaxTrackNumber; ++number) {
    if (GetTrackByNumber(number) == nullptr) continue;
    const int32_t saved = gCurrentTrackNumber;
    // The name is read from the current track, so each track is made current for a moment. The
    // saved one is restored before the comparison below, which needs the real current number.
    SelectTrackNumber(number);
    Str255 text;
    std::snprintf(reinterpret_cast<char*>(text + 1), 250, "%d. ", number + 1);
    text[0] = uint8_t(std::strlen(reinterpret_cast<char*>(text + 1)));
    const uint8_t* name = GetTrackNamePString();
    const int n = std::min<int>(name[0], 255 - text[0]);
    std::memcpy(text + text[0] + 1, name + 1, size_t(n));
    text[0] = uint8_t(text[0] + n);
    SelectTrackNumber(saved);
    if (number == gCurrentTrackNumber) current = count;
    AddPopupItem(text);
    numbers[count++] = number;
  }
  if (count == 0) return;
  CheckPopupItem(current);
  Rect box{};
  GetEventHeaderBox(kBoxTrack, &box);
  POINT corner{box.left, box.bottom};
  ClientToScreen(gEventEditorWindow->window, &corner);
  // This menu has no title item, so its items count from 0 and index the numbers directly.
  if (RunPopupMenu(int16_t(corner.y), int16_t(corner.x), current, false) == 0) return;
  if (gPopupSelection >= 0 && gPopupSelection < count) ShowTrackInEventEditor(numbers[gPopupSelection]);
}

// Ends a pending edit in either event list, this one or the conductor's, so their values are in
// the data before something else works on it.
void CommitEventListEdits() {
  if (IsEventFieldEditOpen()) CommitEventEdit();
  if (IsConductorEditOpen()) CommitConductorEdit();
}

void RefreshEventListsAfterEdit() {
  // Comes first and runs even if this window is closed, so the rows are right when it is next
  // shown. The section's event editor has its own window and is repainted when open.
  InvalidateEventListCache();
  RedrawEventEditor();
  if (gSectionEventEditorWindow != nullptr && gSectionEventEditorWindow->port != nullptr)
    RedrawWindowWith(gSectionEventEditorWindow, PaintSectionEventEditor);
}
