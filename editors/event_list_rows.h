// The Event Editor's list: the current track's events one row each, in
// stored order, closed by the End row. What a row shows (cell texts by
// column), which events the view filter lets through, the column table, and
// the first visible row, kept as an index among the shown events with its
// byte offset cached so that scrolling and drawing walk only from there.
// The Section Event Editor shares the column table and the time cells.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/event_list_selection.h"
#include "model/track_event.h"
#include "platform/types.h"

// Columns: 0 the selection mark, 1-5 the time (bar, beat, clock; or hours,
// minutes, seconds, frames, subframes), 6 the label, 7 the channel, 8-11
// the values.
constexpr int kEventListColumnCount = 12;
// A note's stored velocity byte keeps a flag in its top bit; the release
// byte keeps the pitch's spelling in bits 4-6.
constexpr uint8_t kVelocityFlag = 0x80;
constexpr uint8_t kSpellingShift = 4, kSpellingMask = 0x70;
// A data byte of this value (or above) is a kind's missing second byte.
constexpr uint8_t kNoSecondByte = 0x80;
// The highest bar a list's time fields take.
constexpr int32_t kLastEventListBar = 9999;
enum EventListColumn : int16_t {
  kColumnMark = 0,
  kColumnBar = 1,
  kColumnBeat = 2,
  kColumnClock = 3,
  kColumnFrames = 4,
  kColumnSubframes = 5,
  kColumnLabel = 6,
  kColumnChannel = 7,
  kColumnValue1 = 8,
  kColumnValue2 = 9,
  kColumnValue3 = 10,
  kColumnLength = 11,
};
struct EventListColumnEdges {
  int16_t left;
  int16_t right;
};
extern EventListColumnEdges gEventListColumns[kEventListColumnCount];
// The list's width, and whether "Bar", "Beat" and "Clock" fit their columns.
extern int16_t gEventListWidth;
extern bool gEventListLabelsFit;
// How far left of its column the "Beat" title starts.
constexpr int16_t kBeatTitleShift = 7;
// Lays the columns out in the current port's font (the list font) for the
// time format shown (bar:beat:clock or time code).
void LayoutEventListColumns();

// The string lists of the two lists: row labels and column titles, the
// conductor labels.
constexpr int16_t kListEventsStrings = 141;
constexpr int16_t kConductorListStrings = 140;
// Entries of "ListEvents" (index from 0 as AppendIndexedString takes it).
enum ListEventsEntry : int16_t {
  kEntryNote = 0,  // the kinds, in filter-bit order: Note .. SubSection (0-7)
  kEntrySysEx = 6,
  kEntryRNote = 8,
  kEntryPolyLabel = 9,
  kEntryControllerLabel = 10,
  kEntryProgramLabel = 11,
  kEntryAftertouchLabel = 12,
  kEntryBendLabel = 13,
  kEntrySubsectionLabel = 14,
  kEntryEndLabel = 15,
  kEntryUnknownLabel = 16,
  kEntryTimeTitles = 17,  // "Bar" "Beat" "Clock" "Hr" "Mn" "Sc" "Fr" "Bt" "Time"
  kEntryTrackTitle = 26,
  kEntryEventTitle = 27,
  kEntryChannelTitle = 28,
  kEntryPitchTitle = 29,
  kEntryVelocitiesTitle = 30,
  kEntryDurationTitle = 31,
  kEntryDataValueTitle = 32,
  kEntryBankSelect = 33,
  kEntrySpecifyControllers = 34,
  kEntryShowMidiData = 35,
  kEntryShowAutomation = 36,
};
constexpr int16_t kTimeTitleTime = 8;  // after the eight column titles

// The view filter: bit n set = kind n shown (Note, Poly AfterTouch,
// Controller, Program, After Touch, Pitch Bend, SysEx, SubSection), and
// the controllers shown.
constexpr int kFilteredKindCount = 8;
enum EventFilterBit : int16_t {
  kFilterNote = 0,
  kFilterPolyPressure = 1,
  kFilterController = 2,
  kFilterProgram = 3,
  kFilterChannelPressure = 4,
  kFilterPitchBend = 5,
  kFilterSysEx = 6,
  kFilterSubsection = 7,
};
constexpr uint16_t kEventViewAll = 0xFFFF;
extern uint16_t gEventViewFilter;
extern uint64_t gEventViewControllers[2];
bool IsControllerShown(int32_t controller);
void SetControllerShown(int32_t controller, bool shown);
void SetAllControllersShown(bool shown);
// The filter bit of a kind, -1 for a kind without one (always shown).
int16_t FilterBitOfKind(uint8_t kind);
bool EventPassesViewFilter(const TrackEvent* event);
// What selecting the events of a range takes: with the Event Editor in
// front the events it shows, else what the front window's filter accepts.
EventTest FrontWindowEventTest();

// One row as text: a length-prefixed text per column; a value that spreads
// over several columns is in its first with spanTo its last.
constexpr int kEventCellLength = 48;
struct EventRowCells {
  uint8_t text[kEventListColumnCount][kEventCellLength];
  int8_t spanTo[kEventListColumnCount];
  bool selected;
};
// The cells of the event at `event` (the end record gives the End row at
// max(track end, 1)).
void FormatEventRow(const TrackEvent* event, EventRowCells* out);
// The time cells (1-5) of a tick, as either list shows them.
void FormatTimeCells(int32_t tick, EventRowCells* out);
// The column of a controller row's value: past the name when the
// instruments' names give the controller one (the name then spreads over
// columns 8-10), else beside the number.
int16_t ControllerValueColumn(int32_t controller);
// The bend value a pitch-bend row shows, and the bytes of a value.
int32_t PitchBendValue(uint8_t data1, uint8_t data2);
void PitchBendBytes(int32_t value, uint8_t* data1, uint8_t* data2);
// The offset a program number is shown with (1 when the track's output
// numbers programs from 1).
int32_t ShownProgramOffset();

// The shown events: their count (the scroll range), the first visible row
// (an index among them) and the byte offset of its event.
int32_t CountShownEvents();
extern int32_t gEventListFirstRow;
// The byte offset of shown row `row` (the End row's for the count); -1 for
// a track without events or a damaged list.
int32_t ShownEventOffset(int32_t row);
int32_t GetFirstShownEvent();
// Forgets the cached row offsets (after an edit changed the list).
void InvalidateEventListCache();
// The shown row whose event is the first at or after the tick.
int32_t ShownRowAtTime(int32_t tick);
// The row of the event at a byte offset (-1 when it is not shown).
int32_t ShownRowOfOffset(int32_t offset);
