// The graphic editor's data lanes: continuous MIDI data and mixer
// automation shown as one value per pixel column, drawn with the mouse
// (freehand or as a straight line) and turned back into events of the
// lane's kind on release, one undoable step per drawing.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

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
// below) and its maximum, the value that marks "no value" in the buffer.
int16_t GetLaneValueIndex(uint8_t laneKind);
uint16_t LaneMaximum(uint8_t laneKind);
// Whether a lane kind draws values (rather than notes or audio regions).
bool IsValueLaneKind(uint8_t laneKind);

// Fills gLaneValues for the pane: each event of the lane's kind holds its
// value from its column up to the next one's, the last to the right edge.
void CollectLaneValues(int16_t slot);
// The pane's values as a step line, over its background (in the port).
void DrawLaneValues(int16_t slot);

// A press in the pane's lane: draws its values while the button is held
// (freehand, or with `straight` a line from the press point) and applies
// them on release. Modal: holds the mouse capture until the release.
void LaneToolClick(int16_t slot, Point where, bool straight);
void DrawLaneValuesWithMouse(int16_t slot, Point where, bool straight);
// The drawn columns left..right of gLaneValues as events of the lane's
// kind in their time range, one undoable step; 0 or the status, which has
// been shown to the user.
OSErr ApplyDrawnLaneValues(int16_t slot, int16_t left, int16_t right);
