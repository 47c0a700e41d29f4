// The graphic editor's audio lane: the track's waveform over the editor's
// time view. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "audiofiles/waveform_drawing.h"
#include "model/audio_records.h"
#include "platform/draw/port.h"
#include "platform/types.h"

struct Track;

// A region that holds audio (gaps have none) as the lane frames it: its
// record, its index in the table, the frame it starts at and its frame's
// rectangle (which may reach past the lane).
struct LaneRegionFrame {
  AudioRegion region{};
  int32_t index = 0;
  int64_t start = 0;
  Rect frame{};
};

// The lane's view of the editor's time axis; false while the axis counts
// sample frames (the lane draws no waveform and frames no region there) or
// no part of the lane lies right of the time origin.
bool AudioLaneView(const Rect& lane, WaveformView* view);
// The lane's view of the sample axis: the track's frames placed as the
// axis places its own (at the settings' rate) whatever the track's rate;
// false while the axis counts clocks or no part of the lane lies right of
// the time origin.
bool AudioLaneFrameView(Handle audioData, const Rect& lane, SampleWaveformView* view);
// Each region of the audio data's table that holds audio and starts before
// the view's end, in order, until `visit` answers false.
void ForEachLaneRegionFrame(Handle audioData, const WaveformView& view,
                            const std::function<bool(const LaneRegionFrame&)>& visit);
// The same in the sample axis, each frame's x where the frames are drawn.
void ForEachLaneRegionFrame(Handle audioData, const SampleWaveformView& view,
                            const std::function<bool(const LaneRegionFrame&)>& visit);

// Draws the track's audio into the lane at the editor's zoom, with a frame
// and the name of each region over it, and a stereo track's channel letters
// in the header strip left of it (nothing for a track without audio); while
// the axis counts sample frames, the frames one by one, the regions framed
// where their first and last frames lie.
void PaintAudioLane(const Track* track, const Rect& lane);

// The scheme colour of a lane's text.
constexpr int16_t kAudioLaneTextColor = 25;
// Draws a lane's text (an entry of the "Audio" list, such as the one shown
// while an overview is built) centred in the lane, over what it covers.
void DrawAudioLaneText(const Rect& lane, ConstStringPtr text);
