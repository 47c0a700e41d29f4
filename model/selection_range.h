// The edit range: the time span edit commands act on, kept both in ticks and
// as 64-bit sample positions at one sample rate. A tick t lies inside when t
// is not 0 and start <= t < end. The two ends read and written as locator
// records carry that same rate each.
#pragma once
#include <cstdint>

#include "model/position_record.h"

extern int32_t gSelectionStartTick;
extern int32_t gSelectionEndTick;
extern int64_t gSelectionStartSample;
extern int64_t gSelectionEndSample;
extern float gSelectionSampleRate;  // of both sample positions; 0 when not set

constexpr float kDefaultRangeSampleRate = 44100.0f;

// The pitch range selected in the editors; high 127 and low 0 mean none.
constexpr int16_t kNoPitchRangeLow = 0, kNoPitchRangeHigh = 127;
extern int16_t gNoteRangeLow;
extern int16_t gNoteRangeHigh;
// The rows selected in a drum pane, first and last (from 1); 0 when none.
extern int16_t gDrumRowRangeFirst;
extern int16_t gDrumRowRangeLast;
// No pitch range: every pitch, and no drum rows.
void ResetPitchRange();

// Whether the range holds any time: start before end.
bool IsSelectionNonEmpty();

// The range as two locator records, and back.
void GetSelectionLocators(PositionRecord* start, PositionRecord* end);
void SetSelectionLocators(const PositionRecord* start, const PositionRecord* end);

// The range in ticks; the sample positions follow at the current track's
// audio rate, or 44,100 when it has none.
void SetRangeTicks(int32_t start, int32_t end);
// The range from sample positions at a rate (0: the current track's audio
// rate); the ticks follow when the rate is above 0.
void SetRangeFromAudioPositions(float rate, int64_t startSamples, int64_t endSamples);
// For an audio or routed-audio track with audio data, the range's positions
// are taken to the rate of the track's audio data.
void RescaleRangeForTrackRate();
// The range becomes 1 .. section length unless, with refresh, the front
// window is none of the windows that edit by range; with refresh the front
// window and the track views are then redrawn.
void ResetRangeAndRefreshWindow(bool refresh);
