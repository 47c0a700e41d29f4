// Painting a note pane of the graphic editor: the track's notes as blocks
// at their pitch and time (or as lines bent by the channel's pitch bend),
// their velocity stalks, the repeats of a looped track as ghosts, and the
// piano keys of the header column. Notes go through GDI on the port's
// device context with one brush per colour per pass; a pane remembers
// where its first visible event lies, so that the next paint starts there.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/draw/port.h"
#include "platform/types.h"

// What a lane paints, by lane kind: notes, drum strikes, data values, the
// audio regions, drum bars or drum polyrhythms.
constexpr int16_t kLaneClassNotes = 0, kLaneClassDrumStrikes = 1, kLaneClassData = 2, kLaneClassAudio = 9,
                  kLaneClassDrumBars = 16, kLaneClassDrumPolyrhythms = 17;
// A pane showing a mixer channel always shows data.
int16_t LaneClass(uint8_t laneKind, bool showsMixerChannel);
bool IsDrumLaneClass(int16_t laneClass);
// The x of a tick in the editor's view, kept within the drawable range.
int32_t TickX(int32_t tick);
// Whether the settings show SysEx events as marks in the note panes, and
// the box of the mark of an event at x in a lane.
bool SysexMarksShown();
Rect SysExMarkRect(const Rect& area, int16_t x);
// A subsection block: one row this tall at the lane's top, from its start
// to its end.
constexpr int16_t kSubsectionRowHeight = 16;

// The colour of channel n's notes (n 0..15) in the settings, three 16-bit
// components, read and set.
TbRGBColor SettingsRgb(int32_t n);
void SetSettingsRgb(int32_t n, const TbRGBColor& colour);

// Notes framed in black, and those frames one pixel further right.
extern bool gNoteOutlines;
extern bool gShiftedNoteOutlines;
// Bent notes: a flag of each pane (never of the tempo pane).
bool SlotShowsBentNotes(int16_t slot);
void SetSlotBentNotes(int16_t slot, bool shown);
// Every pane forgets where its first visible event lay: after an edit of
// the events, whose records may have moved.
void ForgetFirstVisibleEvents();

// Ticks a note lasts: its duration, or for a duration of 0 up to the next
// event of its pitch with velocity 0 (0 when there is none).
int32_t NoteDuration(const NoteEvent* note, const uint8_t* blockEnd);

// Where a pane's notes go: the lane, its pitch axis and the ticks added to
// the events' times (a looped track's repeat).
struct NoteLaneView {
  Rect area;
  int32_t axisTop = 0;
  int32_t loopOffset = 0;
};
// The note's rectangle: its row one note high, from the x of its start to
// the x of its end, at least 2 pixels wide.
Rect NoteRect(const NoteLaneView& view, const NoteEvent* note, int32_t duration);

// The pane's lane in the current port: its background, then its events.
void PaintLaneContent(int16_t slot);
// The pane's background: the lane and the header column erased in the
// ground colour; for a note lane the piano keys in the header column and
// the pitch grid; then the beat grid.
void DrawLaneBackground(int16_t slot);
// The header column left of the lane: the piano keys for a note lane.
void DrawLaneRowHeader(int16_t slot);
// The events of a note lane's track over its background.
void PaintTrackEvents(int16_t slot);
