// The pitch bend in force at every column of a lane, per MIDI channel, as
// the bent notes follow it: collected once per paint from the track's
// pitch-bend events. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

struct Track;

constexpr int32_t kMidiChannels = 16;
constexpr uint16_t kPitchBendCentre14 = 8192;

// Column c holds the 14-bit bend in force at x = left + c; a channel
// without pitch-bend events has no columns.
struct PitchBendCurves {
  int16_t left = 0;
  std::vector<uint16_t> columns[kMidiChannels];
};

// Fills the curves over the columns left .. right - 1 from the track's
// events, a bend holding from its own column to the next bend of its
// channel; the columns before a channel's first bend hold the centre.
void CollectPitchBendCurves(const Track* track, int16_t left, int16_t right, PitchBendCurves* curves);
