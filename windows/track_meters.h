// The level meters of the Tracks window's levels column: one per track,
// two halves (left and right), segments lit by level with a held peak.
// Rising lights the new segments at once, a peak holds for a second, and
// the bar falls two segments per update, so only what changes is painted.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

// The state of one bar (a side of a track's meter).
#pragma pack(push, 1)
struct MeterChannelState {
  uint32_t holdUntil;  // platform ticks (1/60 s) the peak stays lit until
  uint16_t peak;       // held peak segment, 0 none
  uint16_t lit;        // segments drawn
  uint16_t lastLevel;  // in segments
  uint8_t stereo;      // in both sides: 1 two half-height bars, 0 one bar
  uint8_t spare;
};
struct TrackMeter {
  MeterChannelState side[2];  // left, right
};
#pragma pack(pop)
static_assert(sizeof(MeterChannelState) == 12);
static_assert(sizeof(TrackMeter) == 24);
constexpr int32_t kTrackMeterCount = kMaxTracksPerSection;
extern TrackMeter gTrackMeters[kTrackMeterCount];

// The segments every row's meter shares, cut from a levels cell. A count
// of 0: the levels column is hidden and no meter is drawn.
struct MeterGeometry {
  int16_t segmentWidth;
  int16_t count;
  int16_t yellowFrom;  // first segment of the yellow zone
  int16_t redFrom;     // first segment of the red zone
};
extern MeterGeometry gMeterGeometry;
constexpr int32_t kMeterMaxLevel = 127;
constexpr uint32_t kMeterPeakHoldTicks = 60;
// Scheme entries of the zones, and of an unlit segment in the flat style.
constexpr int16_t kMeterGreenEntry = 101, kMeterYellowEntry = 102, kMeterRedEntry = 103;
constexpr int16_t kMeterFlatOffEntry = 68;

// With gScratchRect set to a levels cell: the segment geometry shared by
// every row, and every meter cleared.
void SetupMeterGeometry();
// The current track's levels cell: its background and, with full, the lit
// segments of both halves again; without it the meter starts empty.
void DrawTrackMeterCell(bool full);
// The current track's levels (0..127, more counts as 127) shown.
void DrawTrackMeterLevels(int32_t left, int32_t right);
// What the level pass of playback shows for the current track: the levels
// it measured for a MIDI track; for an audio track the peaks its engine
// node reached since the last pass (taken, so the next pass starts anew),
// with one bar or two as its audio is mono or stereo.
void ShowTrackActivityLevels(int32_t left, int32_t right);
// Around one level pass over every track's meter: the window's scroll
// position, its rows and the levels column are read once at the start, so
// that each meter of the pass only draws.
void StartTrackMeterPass();
void EndTrackMeterPass();
// With gScratchRect set to a bar: shows the level (0..127) on it.
void DrawMeterLevel(MeterChannelState* state, int32_t level);
// A per-track callback: whether the current track's meter has two bars
// (an audio track recording a stereo input or playing stereo audio; data,
// when given, points to a non-zero byte while its audio is being cleared);
// its cell is redrawn when that changed.
void UpdateTrackActivity(void* data);
// Whether the level pass has meters to feed: the Tracks window shows and
// its levels column is not hidden.
bool TrackMetersShown();
// A click at x on the current track's levels cell: the colour of the zone
// under it is edited in the colour chooser, into the scheme.
void SetMeterColor(int16_t x);
