// The graphic editor's data lanes: continuous MIDI data, note velocities,
// the conductor's tempo and master volume, mixer and effect automation,
// shown as one value per pixel column, drawn with the mouse (freehand, as a
// straight line or as a quarter ellipse) and turned back into events of
// the lane's kind on release, one undoable step per drawing.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

// Marks a column without a value. Above every lane's maximum, so that a
// value drawn at the top of a lane whose scale reaches its maximum (the
// EFX lane's) is never taken for "no value".
constexpr uint16_t kLaneNoValue = 0xFFFF;

// The data lanes' tools (gDataLaneTool), numbered as the note lanes' tools
// whose palette places they take: the pencil draws freehand, the two curve
// tools draw a quarter ellipse from the press point (steep at the press
// point or flat there), the line tool a straight line; the arrow draws
// nothing.
constexpr int16_t kDataToolArrow = 0, kDataToolPencil = 1, kDataToolCurveSteep = 3, kDataToolCurveFlat = 4,
                  kDataToolLine = 6;
extern int16_t gDataLaneTool;
// The data tool a palette button chooses while the current pane shows a
// data lane: the arrow and the pencil keep their buttons, the forceps',
// velocity's and spray's buttons become the steep curve, the flat curve
// and the line; kNoDataTool for a button no data tool takes.
constexpr int16_t kNoDataTool = -1;
int16_t DataToolOfPaletteButton(int16_t button);
// Whether the current pane shows a data lane, whose tool is gDataLaneTool.
bool CurrentPaneTakesDataTools();

// The shape a drawing gives the columns between the press and the pointer.
enum class LaneStroke : uint8_t { kFreehand, kLine, kCurveSteep, kCurveFlat };

// One value per column of the lane's area (kLaneNoValue: none there), and
// the MIDI channel of each value; which pane, track, lane and view start
// it was filled for.
struct LaneValuePixelBuffer {
  std::vector<uint16_t> values;
  std::vector<uint8_t> channels;
  int16_t slot = -1;
  int32_t track = -1;
  uint8_t laneKind = 0;
  int16_t parameter = 0;
  int32_t viewStart = 0;
  int16_t left = 0;  // the x of column 0
};
extern LaneValuePixelBuffer gLaneValues;

// The lane's value index (kind - 2; the drum views read as notes: -2 and
// below) and its maximum: drawn values run below it (the EFX lane's up to
// it).
int16_t GetLaneValueIndex(uint8_t laneKind);
uint16_t LaneMaximum(uint8_t laneKind);
// Whether a lane kind draws values (rather than notes or audio regions).
bool IsValueLaneKind(uint8_t laneKind);

// Holds `value` (and its channel) over the columns of gLaneValues from
// *from up to, not including, `to`; *from moves on to `to`.
void HoldLaneValue(int32_t* from, int32_t to, uint16_t value, uint8_t channel);
// The tick of a column of gLaneValues, as the lane's events count it.
int32_t LaneColumnTick(int32_t column);
// The value of the column before, as written events must continue it
// (kLaneNoValue before the first).
uint16_t LaneValueBefore(int32_t column);

// Fills gLaneValues for the pane: each event of the lane's kind holds its
// value from its column up to the next one's, the last to the right edge.
void CollectLaneValues(int16_t slot);
// The pane's values as a step line, over its background (in the port).
void DrawLaneValues(int16_t slot);

// A press in the pane's data lane with gDataLaneTool: the pencil (Shift
// constrains it to a line), the line or a curve draws the lane's values
// while the button is held and applies them on release. False when the
// press is not the data lane's to take (no value lane, the arrow, outside
// the lane). Modal: holds the mouse capture until the release.
// With the arrow, a press on a program change's point in the program
// lane opens the Program dialog on it.
bool LaneToolClick(int16_t slot, Point where, uint16_t modifiers);
// Half the side of a program change's point box, centred on its time and
// its value.
constexpr int16_t kProgramPointHalf = 3;
// Whether `where` lies on the point box of one of the pane's track's
// program changes in its program lane; that event becomes gCurrentEvent.
bool HitProgramChangePoint(int16_t slot, Point where);
void DrawLaneValuesWithMouse(int16_t slot, Point where, LaneStroke stroke);
// The curve tools' drawing: a quarter ellipse from the press point to the
// pointer, steep at the press point or flat there.
void DrawLaneCurveWithMouse(int16_t slot, Point where, bool flatAtPress);

// The drawn columns left..right of gLaneValues as events of the lane's
// kind in their time range, one undoable step; 0 or the status, which has
// been shown to the user. The velocity lane sets the velocities of the
// notes starting in the range instead; the tempo and master-volume lanes
// write the conductor's events (a tempo drawn at the section's first tick
// is the section's tempo).
OSErr ApplyDrawnLaneValues(int16_t slot, int16_t left, int16_t right);

// The Edit menu's work in the current pane's automation lane (times in
// ticks): the events the lane shows of [start, end) cut out of its list
// (with everyParameter, on an EFX lane, those of every parameter of its
// effect), and an event of the EFX lane's effect parameter put at a tick with a
// value of 0..1 (in place of one of that parameter there). The list is
// changed as a copy and handed over whole: on a memory failure it stays as
// it was. The status.
OSErr CutLaneAutomationTicks(int32_t start, int32_t end, bool everyParameter);
OSErr WriteEffectLaneValue(int32_t tick, float value);
