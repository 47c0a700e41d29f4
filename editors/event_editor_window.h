// The Event Editor window: a header with the track box and the "Insert",
// "Goto Bar" and "Filter" boxes, a line of column titles, and the rows of
// the current track's events (editors/event_list_rows.h) from the first
// visible row, which its vertical scroll bar holds. PaintEventEditor and
// ClickEventEditor are declared with the other views (editors/editor_views.h).
// User-interface thread only.
#pragma once
#include <cstdint>

#include <functional>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"
#include "ui/help_tag_record.h"

struct EventRowCells;

// What both event lists draw, in the list font: a text at x on the
// baseline, one ending at right, the time columns' titles, and a row's
// selection mark, time and label. Texts that may not fit their cell are
// drawn by DrawFittedText (editors/scheme_drawing.h).
void DrawListText(int16_t x, int16_t baseline, ConstStringPtr text);
// Both lists' colours in the current port: the scheme's list ground (on
// displays deep enough for colours) and its list text.
void SetEventListColors();
void DrawListTextRight(int16_t right, int16_t baseline, ConstStringPtr text);
void DrawTimeColumnTitles(int16_t baseline);
void DrawTimeAndLabelCells(const EventRowCells& cells, int16_t baseline);
// A row's band (one list row high from top, across bounds) erased; the
// baseline of its text.
int16_t EraseListRowBand(int16_t top, const Rect& bounds);

// The "Misc" entry of the Insert boxes' word (index from 0).
constexpr int16_t kMiscInsertLabel = 16;

// The header boxes, local to the window.
enum EventHeaderBox : int16_t { kBoxTrack, kBoxInsert, kBoxGotoBar, kBoxFilter };
void GetEventHeaderBox(EventHeaderBox box, Rect* out);
// The top of the rows, and how many whole rows fit.
int16_t EventListTop();
int32_t VisibleEventRows();
// The first visible row (an index among the shown events).
int32_t EventListFirstRow();
void SetEventListFirstRow(int32_t row);
// The window's port (null when it is not open) and a cell of a visible row
// (false when the row is out of view).
TbPort* EventEditorPort();
bool EventCellRect(int32_t row, int16_t column, Rect* out);
// The help tag of a local point over the rows, from the "LHelpTags" list
// (kEventListHelpTags): what the column under it holds for the row's kind
// (the time columns as hours, minutes and seconds in SMPTE mode). Its
// title into the record, the cell into gScratchRect (local); false off the
// rows or past the last column.
constexpr int16_t kEventListHelpTags = 190;
bool GetEventEditorHelpTag(Point where, HelpTagRecord* record);
// The presses in a list's selection column: a second press on the same row
// within the double-click time is a double click (a third starts a new
// pair). The press is the one in gEventRecord.
struct SelectionColumnPresses {
  int32_t row = -1;
  uint32_t time = 0;
};
bool IsSecondPressOn(SelectionColumnPresses* presses, int32_t row);
// A drag down a list's selection column, both lists' rows one list row
// high: while the button is down, each row the pointer passes after `row`
// (up to the last) is handed to `enter` once, in the order passed; above or
// below the visible rows the list scrolls by one row. The list is redrawn
// after each move.
struct ListRowsDrag {
  HWND window;
  int16_t top;  // of the first visible row, local
  int32_t lastRow;
  int32_t (*firstRow)();
  int32_t (*visibleRows)();
  void (*scroll)(int16_t part);
  void (*redraw)();
};
void DragOverListRows(const ListRowsDrag& list, int32_t row, const std::function<void(int32_t)>& enter);
// A row a drag enters takes the drag's choice (its selection bit set or
// cleared); its time lowers *earliest. The records are packed: the time is
// read by value.
template <typename Event>
void TakeDragChoice(Event* event, uint8_t selectedBit, bool selecting, int32_t* earliest) {
  event->flags = selecting ? uint8_t(event->flags | selectedBit) : uint8_t(event->flags & ~selectedBit);
  const int32_t time = event->time;
  if (time < *earliest) *earliest = time;
}
// Scrolls so that the row is visible, by one row when it is just outside.
void RevealEventRow(int32_t row);
// The list drawn again (now, when the window can be drawn).
void RedrawEventEditor();
void DrawEventRows();

// The window brought to the front (active) or sent behind: in front its
// rows are counted again and, unless the song plays with following on, the
// list goes to the edit range's start; behind, a value being typed is
// written back. Its scroll bar is the window layer's to enable.
void ActivateEventEditor(bool active);

// Following the song while it plays: the play arrow marks the row of the
// first shown event at or after the song tick (the End row past the last
// one). When that row is out of view the list scrolls to make it the first
// row, unless following is switched off or a value is being typed. True
// when the arrow or the list moved.
bool FollowEventListPlayPosition();
// The row the play arrow marks; -1 when it marks none.
int32_t EventListPlayRow();
// The arrow taken away (playback stopped or another view follows).
void ClearEventListPlayArrow();
// The arrow's 'BYBM' picture, and the arrow drawn in the selection column
// of a row of either list whose band ends at rowBottom (the list's port
// current).
constexpr int16_t kPlayArrowBitmap = 143;
void DrawPlayArrowInRow(int16_t rowBottom);

// Scrolling by part code: a line, a page (visible rows - 1) or to the
// scroll bar's thumb; refused at either end.
enum EventListScroll : int16_t {
  kEventScrollLineUp = 20,
  kEventScrollLineDown = 21,
  kEventScrollPageUp = 22,
  kEventScrollPageDown = 23,
  kEventScrollThumb = 129,
};
void ScrollEventList(int16_t part);
// The first row becomes the first shown event at or after the tick.
void LocateEventListToTime(int32_t tick);

// The header's commands, as their popups and fields choose them.
// Insert: a choice of "ListEvents" kinds (kEntryNote .. kEntrySysEx), at
// the start of the edit range.
void InsertEventFromEditor(int16_t entry);
void RunEventInsertCommand();
// Filter: a choice (entries kEntryNote .. kEntryNote + 7) with the
// modifiers (none toggles the kind, shift shows all but it, option hides
// all but it).
void ApplyViewFilterChoice(int16_t kindBit, uint16_t modifiers);
// After the filter changed (a kind, or the controllers specified): events
// no longer shown are deselected and the list is counted again from the
// edit range's start.
void AfterViewFilterChange();
// The Filter popup: the kinds, then "Specify Controllers...".
void RunViewFilterPopup();
// Goto Bar: the song position to the bar's start and the list with it.
void GotoBarFromEventEditor(int32_t bar);
// The Edit and Options commands with either event list in front: a value
// being typed is written back before the command (its own undo step), and
// afterwards both lists are drawn again from the changed events.
void CommitEventListEdits();
void RefreshEventListsAfterEdit();

// The track box: the track of that number becomes the current one.
void ShowTrackInEventEditor(int32_t trackNumber);
void ChooseEventEditorTrack();
