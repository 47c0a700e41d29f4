// The event walk every range command shares: a current-event pointer walked
// along the current track's packed list, the filters that decide which
// events a command may touch (chosen from the front window), and the
// primitives that re-time, remove, append and compact records in place.
// A command runs the walk once per selected track inside one undo step, so
// nothing here records undo data. User-interface thread only.
#pragma once
#include <cstdint>

#include "docs/automation_list.h"
#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/types.h"

// ---- Walker state ----------------------------------------------------------

// Set: AdvanceEventWalk steps past gCurrentEvent. A removal clears it (the
// next record moved into the current place); a seek sets it.
extern uint8_t gEventWalkAdvance;
// Bytes the running walk removed; the block shrinks by them once at the end.
extern int32_t gEventBytesRemoved;
// Write position of an in-place compaction (see BeginEventCompaction).
extern uint8_t* gEventWritePos;

// ---- Filters ---------------------------------------------------------------

// Asked for gCurrentEvent with its kind split into gEventKind and
// gEventChannel; true to act on it.
using EventWalkFilter = bool (*)();
extern EventWalkFilter gEventWalkFilter;    // primary: what note commands touch
extern EventWalkFilter gEventWalkFilter2;   // secondary: what range commands touch
extern EventWalkFilter gEventSelectFilter;  // what selecting operations select

// Filter parameters.
extern uint8_t gLanePolyNote;    // note whose poly aftertouch the lane shows

bool AcceptAnyEvent();
bool RejectAllEvents();
bool IsNoteInRange();             // a note within gNoteRangeLow..gNoteRangeHigh
bool IsUnflaggedEvent();          // no work mark (flag bits 2-3)
bool IsNoteInRangeOrUnflagged();  // notes by range, the rest unflagged
bool IsSelectedNote();            // a selected note without work marks
bool IsNoteEvent();
bool IsPitchBendEvent();
bool IsChannelPressureEvent();
bool IsProgramEvent();
bool IsLaneControllerEvent();
bool IsLanePolyAftertouchEvent();
// The kind of the editor's current data lane (0 pitch bend, 1 lane
// controller, 2 note in range, 3 channel pressure, 4 program, 5 lane poly
// aftertouch; any other lane rejects).
bool IsLaneEvent();
// Everything while the editor shows the velocity lane, nothing otherwise.
bool IsVelocityLane();

// Lane value indexes as IsLaneEvent reads them.
constexpr int16_t kLaneIndexPitchBend = 0;
constexpr int16_t kLaneIndexController = 1;
constexpr int16_t kLaneIndexVelocity = 2;
constexpr int16_t kLaneIndexChannelPressure = 3;
constexpr int16_t kLaneIndexProgram = 4;
constexpr int16_t kLaneIndexPolyAftertouch = 5;

// Primary IsNoteInRange, secondary IsUnflaggedEvent.
void InstallTrackFilters();
// Primary IsNoteEvent, secondary AcceptAnyEvent.
void InstallInputEventFilter();
// Primary: the drum-row filter on a drum lane, else IsNoteInRange.
void InstallNoteLaneFilter();
// The filters the front window asks for; gEventSelectFilter follows the
// secondary one.
void InstallEventFilterForFocus();
// Resets gEventBytesRemoved and installs the filters gEditFocusKind asks for.
void InstallFiltersForEditFocus();
// The current track's events selected as the front window shows them: every
// selection mark cleared, then the events of the range that the window's
// filters accept marked, the three filter slots left as they were. A
// replacing paste in an editor's lane clears what the lane shows, not only
// what was selected.
void SelectEventsForFocus();
// True when the whole section is selected (from tick 1 or earlier to at
// least its length).
bool IsWholeSectionSelected();

// ---- Edit focus and options -----------------------------------------------

// What the Edit and Options commands act on, from the front window.
extern int32_t gEditFocusKind;
constexpr int32_t kFocusNoteLane = 0;
constexpr int32_t kFocusTracks = 2;
constexpr int32_t kFocusSections = 3;
constexpr int32_t kFocusDataLane = 4;
constexpr int32_t kFocusEventEditor = 5;
constexpr int32_t kFocusNotePad = 6;
constexpr int32_t kFocusSectionEventEditor = 7;
constexpr int32_t kFocusRemoteControl = 8;
constexpr int32_t kFocusMixer = 9;
constexpr int32_t kFocusMarkers = 10;
constexpr int32_t kFocusEffects = 11;
constexpr int32_t kFocusKind15Window = 12;
constexpr int32_t kFocusKind16Window = 13;
constexpr int32_t kFocusKind21Window = 14;
constexpr int32_t kFocusJukebox = 15;

// Edit option bits (kept in the settings).
extern uint8_t gEditOptions;
constexpr uint8_t kEditOptionPasteMapsPitch = 0x02;
constexpr uint8_t kEditOptionPasteRepeats = 0x04;
constexpr uint8_t kEditOptionRepeatModeMask = 0x18;
constexpr uint8_t kEditOptionRepeatModeShift = 3;
constexpr uint8_t kEditOptionAllConductor = 0x20;
constexpr uint8_t kEditOptionRandomVelocity = 0x40;
// Notes belong to a range by their start only: none is cut at its edges.
constexpr uint8_t kEditOptionByStart = 0x80;

// The list the merge walker copies from.
extern Handle gMergeSource;

// ---- Walker primitives (on gCurrentTrack) ---------------------------------

// gCurrentEvent = the first record at or after gSelectionStartTick (null
// when the track has no list or it is damaged); resets the walk.
void SeekSelectionStart();
// SeekSelectionStart with the by-start option; otherwise the track's first
// record, so that notes that begin before the range can be cut at its start.
void SeekWalkStart();
void AdvanceEventWalk();
// The event takes the time (at least 1) and a status rebuilt from
// gEventKind, with gEventChannel for the channel kinds.
void InitEventTemplate(TrackEvent* e, int32_t time);
// Duration n clamped to 1..kLongestNoteDuration.
void SetNoteDuration(NoteEvent* note, int32_t n);
// An 8-byte record (flags 0) over the end record and a new end record after
// it; the list is then unsorted until the caller sorts it. The memory
// status; the list is unchanged on failure.
OSErr AppendShortEvent(int32_t time, uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2);
// A whole record (a note, any size) put where the end record was, the end
// record behind it; as AppendShortEvent, the caller sorts.
OSErr AppendEventRecord(const void* record, int32_t size);
// Removes gCurrentEvent and the records after it while each lies in the
// range, passes the secondary filter and (a note) ends before the range
// end; frees subsections no placement of the track uses any more. Leaves
// gCurrentEvent on the first kept record; the bytes removed (the block
// keeps its size: ShrinkTrackEventsBy).
int32_t RemoveEventRun();
// Visits the current track's events from the edit range's start (with
// fromWalkStart, from where SeekWalkStart starts) while their time lies
// before its end (visit(t) with gCurrentEvent on the event and its kind
// split); stops at the end record or a damaged record. The visit may change
// the record in place but not its size.
template <class Visit>
void WalkEditRange(Visit visit, bool fromWalkStart = false);
// Shrinks the current track's block by n bytes; marks the editor rows.
void ShrinkTrackEventsBy(int32_t n);

// In-place compaction: from gCurrentEvent on, kept records are copied down
// to gEventWritePos and removed ones only counted. CloseCompactionGap moves
// the rest of the list (to its end record) down and shrinks the block once.
void BeginEventCompaction();
void KeepCompactedEvent();
void DropCompactedEvent();
void CloseCompactionGap();

// ---- Range operations ------------------------------------------------------

struct ClearRangeContext {
  int32_t flags;
  int32_t shift;  // ticks the events after the range move by
};
// Removes, trims and splits the events of the edit range that the secondary
// filter accepts; with a shift, moves the events after it. The list stays
// sorted. Marks the document dirty.
void ClearEventRange(const ClearRangeContext* context);
// Removes every record with from <= time < to that the predicate accepts
// (the installed filters are not asked); compacts in place.
void RemoveEventsWhere(int32_t from, int32_t to, EventWalkFilter predicate);

// ---- Template definitions ----------------------------------------------------

template <class Visit>
void WalkEditRange(Visit visit, bool fromWalkStart) {
  if (fromWalkStart) {
    SeekWalkStart();
  } else {
    SeekSelectionStart();
  }
  const EventBlock block = CurrentTrackEventBlock();
  while (gCurrentEvent != nullptr) {
    const int32_t length = CheckedEventLength(gCurrentEvent, block.end);
    if (length == 0) break;
    const int32_t t = SplitEventStatus(gCurrentEvent);
    if (t == 0 || t >= gSelectionEndTick) break;
    visit(t);
    gCurrentEvent = EventAfter(gCurrentEvent, length);
  }
}
