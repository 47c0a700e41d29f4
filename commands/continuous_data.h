// Options ▸ "Continuous Data..." and "Pitch Bend...": the controller,
// channel-pressure or pitch-bend stream of the range set to one value,
// added to, scaled, or replaced by a ramp. Pitch-bend values are in cents
// at the track's bend range. User-interface thread only.
#pragma once
#include <cstdint>

constexpr int32_t kContinuousController = 0;
constexpr int32_t kContinuousPressure = 1;
constexpr int32_t kContinuousPitchBend = 2;

constexpr int32_t kContinuousSet = 0;
constexpr int32_t kContinuousAdd = 1;
constexpr int32_t kContinuousPercent = 2;
constexpr int32_t kContinuousRamp = 3;

struct ContinuousChange {
  int32_t bendRange;  // cents a full bend reaches (semitones x 100)
  int32_t setValue;
  int32_t addValue;
  float percent;
  int32_t from;       // below 0 (not pitch bend): the value in effect at the range start
  int32_t to;
};

// A pitch bend's 14-bit value (0..16383) in cents, and back (clamped; the
// centre when the range is 0).
int32_t BendCents(int32_t value14, int32_t range);
int32_t BendValue(int32_t cents, int32_t range);

// Within the caller's undo step, on the current track (controller number
// for the controller type).
void ChangeContinuousData(const ContinuousChange& change, int32_t mode, int32_t type, int32_t number);
// One undo step ("Continuous", or "Pitch Bend" for the pitch-bend type)
// over the selected tracks.
void RunContinuousChange(const ContinuousChange& change, int32_t mode, int32_t type, int32_t number);
// RunContinuousChange of the pitch-bend stream ("Pitch Bend").
void RunPitchBendChange(const ContinuousChange& change, int32_t mode);
