// The editors' time view: the unit of the graphic editor's horizontal scroll
// value (beats, audio samples, bars or ticks), and the conversions between
// that value, the view start tick and the rulers' values.
#pragma once
#include <cstdint>

constexpr int16_t kRulerBeats = 1;
constexpr int16_t kRulerSamples = 2;
constexpr int16_t kRulerBars = 3;  // also 0
constexpr int16_t kRulerTicks = 4;

extern int16_t gRulerUnit;
extern double gEditorPixelsPerClock;  // the editors' zoom
extern int16_t gEditorTimeOrigin;     // x where the editor's time axis starts
extern int32_t gViewStartTick;    // the tick at the left edge of the editors' time view
extern int64_t gViewStartSample;  // its sample position
extern int32_t gTracksFirstTick;  // the tick at the left edge of the tracks window

// unit 1: whole beats from tick 1; 2: the sample position at the edit range's
// rate (at most 0x7FFFFFFF); 3: the bar containing the tick; 4: the tick;
// otherwise the bars needed to reach it.
int32_t TickToRulerValue(int32_t tick, int32_t unit);
// The view width in ruler units from the tick, less 1; at least 2.
int32_t RulerSpan(int32_t tick, int32_t unit);
void ScrollViewToTick(int32_t tick);
bool ScrollEditorBy(int32_t delta);
bool ScrollEditorByAndRemember(int32_t delta);
void SyncViewStartFromScroll();
// The tick of the editor's scroll value; in bars a value beyond the
// section's last bar gives 0.
int32_t EditorScrollToTick();
void ScrollTracksWindowByBars(int32_t bars);
void UpdateTimeRuler();
