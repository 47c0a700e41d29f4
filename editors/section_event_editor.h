// The Section Event Editor: the current section's conductor events (time
// signatures, tempos, key signatures, master volumes) one row each, with
// the section's default meter, tempo and key in its header. It shares the
// Event Editor's columns, time cells and in-place typing; each edit and
// each insertion is one undo step, after which the tempo map, the markers'
// times and the Transport follow. PaintSectionEventEditor and
// ClickSectionEventEditor are declared with the other views
// (editors/editor_views.h). User-interface thread only.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "platform/types.h"

// The rows: the conductor events but the end record.
int32_t CountConductorRows();
ConductorEvent* ConductorRowEvent(int32_t row);
struct EventRowCells;
void FormatConductorRow(const ConductorEvent* event, EventRowCells* out);

// Starts typing into a field (time columns, 8 the value or numerator, 9
// the denominator) of a row; a press on a key signature's mode toggles it
// at once. False when the row has no such field.
bool BeginConductorFieldEdit(int32_t row, int16_t column);
// Writes the edited copy back (one undo step) and ends the edit.
void CommitConductorEdit();
bool IsConductorEditOpen();

// Inserts a conductor event of the type with its default value at the
// edit range start (never before tick 2: tick 1 holds the defaults),
// selected, as one undo step.
void InsertConductorEventOfType(uint8_t type);
void RunConductorInsertCommand();
// Clear with the editor in front: its selected events are deleted, but
// those of tick 1, as one undo step; time signatures left off a bar start
// move to the next one.
void ClearSelectedConductorEvents();
// The edit range from the first selected event to the last + 1 (1 .. 1
// when none is selected).
void SetRangeToSelectedConductorEvents();
// The header's defaults: the meter (numerator, denominator up to a power of
// two), the tempo in tenths and the key's tonic, one undo step each.
void SetSectionDefaultMeter(int32_t numerator, int32_t denominator);
void SetSectionDefaultTempo(int32_t tenths);
// The default key: a tonic's pitch class (any note), with the mode kept or
// given; one undo step when it changes.
void SetSectionDefaultKey(int32_t pitchClass);
void SetSectionDefaultKey(int32_t pitchClass, bool minor);
// The header's boxes, left to right: the default meter's numerator and
// denominator, the key, its mode and the tempo, each clicked to type a new
// value (the key as a note name; a click on the mode toggles it), then the
// Insert box.
enum SectionHeaderBox : int16_t {
  kHeaderNumerator,
  kHeaderDenominator,
  kHeaderKey,
  kHeaderMode,
  kHeaderTempo,
  kHeaderInsert,
};
void GetSectionHeaderBox(SectionHeaderBox box, Rect* out);
void ScrollSectionEventEditor(int16_t part);
// The window sent behind: a value being typed is written back.
void DeactivateSectionEventEditor();
// Following the song while the current section plays: the play arrow marks
// the row of the conductor event in force at the song tick (none before
// the first), and with following on the list scrolls to bring that row
// into view unless a value is being typed. True when the arrow or the list
// moved. Another section playing, or none, takes the arrow away.
bool FollowSectionEventListPlayPosition();
// The row the arrow marks, -1 for none; the arrow taken away.
int32_t SectionEventListPlayRow();
void ClearSectionEventListPlayArrow();
// The local rectangle of a cell of a visible row (false when the row is
// out of view or the window closed).
bool ConductorCellRect(int32_t row, int16_t column, Rect* out);
// The scroll bar's page and range set from the rows and the window's height.
void UpdateSectionEventEditorScrollBar();
