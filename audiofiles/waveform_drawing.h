// Drawing an audio track's waveform into a lane of the current port: from
// its overview when there is one, else from the samples of the visible
// ticks, measured exactly as an overview would be. A stereo lane splits
// into two sub-lanes of half its height, channel 0 on top. Within a
// sub-lane an overview level v (0..255, 128 the zero line) lies on row
// top + ((v x (height - 2) + 128) >> 8). Each pixel column holds one
// vertical stroke from the lowest to the highest level of the ticks that
// fall on it; a zero line runs under the whole visible audio.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"

// The lane and its time axis: tick t lies at column
// originX + floor((t - firstTick) x pixelsPerTick); ticks from firstTick up
// to endTick (excluded) are drawn, clipped to the lane.
struct WaveformView {
  Rect lane;
  int32_t firstTick = 1;
  int32_t endTick = 1;
  int16_t originX = 0;
  double pixelsPerTick = 1.0;
  TbRGBColor colour{};
};

// Audio larger than this many bytes (the track's end as a sample position x
// bytes per frame) gets no overview unless Fast Audio Overviews is on: it
// is drawn from the samples each time.
constexpr int64_t kLargestOverviewedAudioBytes = 104857600;

// The pixel row of an overview level in a sub-lane.
int16_t OverviewValueToY(int16_t top, int16_t height, int32_t value);
// The pixel column of a tick.
int32_t WaveformTickToX(const WaveformView& view, int32_t tick);

// Draws the overview block (one channel block per sub-lane). Keeps the
// entry reached at the view's first tick in each block's draw cache, so a
// redraw of a later stretch does not walk from tick 1.
void DrawOverviewWaveform(Handle overview, const WaveformView& view);

// Draws the visible ticks straight from the samples: -208 for data without
// a region table, -206 for a format no reader takes, a read error's status.
OSErr DrawWaveformFromSamples(Handle audioData, const WaveformView& view);

// The lane at the resolution of single frames: frame f of the track lies
// at column originX + trunc((f - firstFrame) x pixelsPerFrame).
struct SampleWaveformView {
  Rect lane;
  int64_t firstFrame = 0;
  int16_t originX = 0;
  double pixelsPerFrame = 1.0;
  TbRGBColor colour{};
};
// The pixel row of a sample (as stored) in a sub-lane: from the sub-lane's
// top at the negative end of full scale down to height - 2 rows below it
// at the positive end, silence in the middle.
int16_t SampleValueToY(int16_t top, int16_t height, double value, double zero, double half);
// The row a share a / b of the sub-lane's rows (held to 0..1) puts a value
// on, the share's 0 at the top.
int16_t RatioToY(int16_t top, int16_t height, double a, double b);
// Draws the frames in view one by one, each sub-lane's zero line first:
// with a pixel or more per frame a line joins the samples (and at more
// than one pixel a three-pixel cross marks each); with several frames per
// pixel each column spans its samples' rows, joined to the column before.
// Gaps and silenced regions draw as silence. -206 for a format no reader
// takes, a read error's status.
OSErr DrawSamplesAtSampleZoom(Handle audioData, const SampleWaveformView& view);

// What a lane shows of a track's audio: its overview when there is one;
// otherwise the samples drawn directly while a build is queued in the
// background (or done in place when none can be queued). Unreadable
// formats draw nothing; audio above the size limit is never overviewed
// unless the Fast Audio Overviews switch is on. True while a build runs
// for the track (the lane then says so).
bool DrawTrackWaveform(Handle audioData, const WaveformView& view);

// The "Audio" string list, whose entries a lane shows in place of (or over)
// a waveform.
constexpr int16_t kAudioStringList = 154;
constexpr int16_t kAudioLaneBuilding = 7;  // "Building Audio Overview..."
// Entry n (counted from 1) of the "Audio" string list, in gPascalScratch
// (empty when the list has no such entry).
StringPtr GetAudioLaneLabel(int16_t n);
