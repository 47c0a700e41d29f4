// Times under the graphic editor's pointer and the grid they snap to: the
// grid restarts at every bar line, every second grid point may swing later
// or earlier by the current arpeggiator page's swing percent, and a drag
// keeps the grabbed note's start on the grid by snapping relative to the
// grab (gSnapOrigin). User-interface thread only.
#pragma once
#include <cstdint>

#include "generators/keyboard_window.h"

// Whether pointer times snap to the grid (the editor's grid setting).
extern bool gSnapToGridOn;
// Subtracted before snapping and added back after: the distance between
// the grabbed point and the start of the dragged note; 0 outside drags.
extern int32_t gSnapOrigin;

// The constraint of the running drag.
enum DragAxisMode : int16_t {
  kDragFree = 0,
  kDragTimeOnly = 1,    // the pitch is kept
  kDragPitchOnly = 2,   // the time is kept
  kDragUndecided = 5,   // decided by the first movement of kDragDecidePixels
};
extern int16_t gDragAxisMode;

// t snapped to a grid of `step` clocks that restarts at t's bar line; with
// round the nearest grid point, else the one at or before t. Odd grid
// points move by (2 x swing / 100 - 1) x step.
int32_t SnapTimeToGrid(int32_t t, bool round, float step, int16_t swing);
// The editor's current grid step in clocks: the bar-grid step of a drag
// when set, else the quantize length when set, else the note length.
float EditorGridValue();
// The bar-grid step of a drag in progress (0 outside it).
extern float gBarGridStep;
// Whether a grid step is a triplet one: the whole-note triplet or that
// halved any number of times.
bool IsTripletStep(float step);
// t snapped when on (step 0 = the editor's grid), relative to gSnapOrigin,
// with the page swing unless the step is a triplet or a quarter note or
// longer; at least 1.
int32_t SnapToCurrentGrid(int32_t t, bool on, float step, bool round);
// t on the editor's grid when snapping is on (SnapToCurrentGrid with the
// editor's grid step and its switch).
int32_t SnapEditorTime(int32_t t, bool round);
// The time under the pointer's x less gEditorScrollX (the grab offset of
// a drag in progress, 0 for the pointer itself), snapped when the grid
// setting is on.
int32_t EditorMouseXToClocks();
// The grid step at t: with a swing other than 0 or straight the distance
// from t to the swung grid point nearest to t + step - 1.
float GridLengthAt(int32_t t, int16_t swing);
