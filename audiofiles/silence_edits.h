// Remove Silence: the stretches of a track's selection that stay at or
// below a level for long enough become gaps. No file is written: the
// stretches' regions are cut at their ends and marked as gaps, so one undo
// snapshot of the table brings the audio back. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

// The level at or below which audio counts as silence, in sample units of
// a track of `bits` bits (0: float data, where full scale is 1), and the
// shortest stretch taken out, in seconds. Kept between uses.
struct SilenceSettings {
  double threshold = 0.0008;
  int16_t bits = 16;
  double spacingSeconds = 0.15;
};
extern SilenceSettings gSilenceSettings;

struct SilentStretch {
  int64_t start;
  int64_t end;
};

// The stretches of the frames [start, end) in which every channel stays
// within `threshold` (in the track's own sample units) of silence for more
// than `minimumFrames`. Each begins and ends where a channel crosses zero,
// so that cutting there makes no click; gaps and silenced regions read as
// silence; a stretch that reaches the end is taken too.
OSErr FindSilentStretches(Handle audioData, int64_t start, int64_t end, double threshold, int64_t minimumFrames,
                          std::vector<SilentStretch>* stretches);
// The threshold of the settings in the sample units of the channel's audio.
double SilenceThresholdFor(Handle audioData, const SilenceSettings& settings);
// Raises the settings' level to the peak of the frames [start, end) of
// the channel's audio (gaps and silenced regions not measured); the level
// is then kept in that track's units.
OSErr MeasureSilenceLevel(Handle audioData, int64_t start, int64_t end, SilenceSettings* settings);

// The level's decibels below full scale (the positive half of the integer
// range, 1.0 for float data) for `bits` (0: float data); minus
// infinity for a level of 0 or below.
double SilenceLevelDecibels(double threshold, int16_t bits);
// The level of `decibels`, held at full scale.
double SilenceLevelOfDecibels(double decibels, int16_t bits);
// The Define Silence slider: 0 at full scale, kSilenceSliderBottom at
// silence, the level's eighth root along it so that quiet levels get room.
constexpr int32_t kSilenceSliderBottom = 32767;
int32_t SilenceSliderPosition(double decibels);
double SilenceSliderDecibels(int32_t position);

// Turns the stretches of the frames [start, end) found with the settings
// into gaps, the table's regions joined again where they meet; the
// overview of the range is built again.
OSErr RemoveSilenceInRange(Handle audioData, int64_t start, int64_t end, const SilenceSettings& settings);
