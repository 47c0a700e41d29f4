/*
 * Snaps by splitting a time into bars and a remainder, moving the remainder to a multiple of the
 * step and joining both again. Pointer times go through SnapToCurrentGrid, which picks step and
 * swing and applies the drag's origin; GridLengthAt calls SnapTimeToGrid directly, so neither the
 * switch nor the origin affects it.
 */
#include "editors/grid_snapping.h"

#include <algorithm>
#include <cmath>

#include "editors/editor_time_axis.h"
#include "editors/step_entry_values.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/resolution.h"
#include "ui/toolkit/scratch_drawing.h"

bool gSnapToGridOn = true;
int32_t gSnapOrigin = 0;
int16_t gDragAxisMode = kDragFree;
float gBarGridStep = 0.0f;

namespace {
// The whole-note triplet in the note-length table.
constexpr int32_t kWholeTripletEntry = 2;
constexpr double kPercent = 0.01;
}  // namespace

int32_t SnapTimeToGrid(int32_t t, bool round, float step, int16_t swing) {
  int32_t bars = 0, offset = 0;
  TicksToBarsAndRemainder(t, &bars, &offset);
  int32_t index = 0;
  if (round) {
    // At least 1, so a step below one clock cannot divide by zero; a time halfway between points
    // goes to the later one.
    const int32_t s = std::max<int32_t>(1, int32_t(step));
    index = (offset + s / 2) / s;
  } else {
    index = step > 0.0f ? int32_t(float(offset) / step) : 0;
  }
  float snapped = float(index) * step;
  // With step 120 and swing 60, point 1 moves from 120 to 144.
  if ((index & 1) != 0 && swing != kStraightSwing)
    snapped = float(double(snapped) + (2.0 * swing * kPercent - 1.0) * double(step));
  return BarBeatClockToTicks(bars, 0, int32_t(snapped));
}

float EditorGridValue() {
  if (gBarGridStep > 0.0f) return gBarGridStep;
  if (gQuantizeLength > 0) return float(gQuantizeLength);
  return gStepNoteLength;
}

bool IsTripletStep(float step) {
  for (int32_t triplet = gNoteLengths[kWholeTripletEntry]; triplet > 0; triplet /= 2)
    if (step == float(triplet)) return true;
  return false;
}

int32_t SnapToCurrentGrid(int32_t t, bool on, float step, bool round) {
  if (step == 0.0f) step = EditorGridValue();
  int32_t result = t;
  if (on && step != 0.0f) {
    const bool straight = IsTripletStep(step) || step >= float(gDocClocksPerQuarter);
    const int16_t swing = straight ? kStraightSwing : CurrentPageSwing();
    // The floor of 1 keeps a time before the origin from reaching the bar split as zero or
    // negative.
    result = SnapTimeToGrid(std::max(t - gSnapOrigin, 1), round, step, swing) + gSnapOrigin;
  }
  return std::max(result, 1);
}

int32_t SnapEditorTime(int32_t t, bool round) { return SnapToCurrentGrid(t, gSnapToGridOn, 0.0f, round); }

int32_t EditorMouseXToClocks() {
  return SnapEditorTime(EditorXToClocks(gMousePoint.h - gEditorScrollX, true), true);
}

float GridLengthAt(int32_t t, int16_t swing) {
  const float step = EditorGridValue();
  // A swing of 0 would pull odd points back a whole step, so it counts as none here.
  if (swing == 0 || swing == kStraightSwing) return step;
  // With step 120 and swing 60, the length is 144 at a bar line and 96 at clock 144 after it.
  return float(SnapTimeToGrid(t + int32_t(step) - 1, true, step, swing) - t);
}
