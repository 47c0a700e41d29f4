// Changing the value of one sample by hand, in the graphic editor's
// sample-frame view: the frame is edited as any audio edit is, into a new
// file whose one frame takes the frame's place in the region table, so the
// files the regions named are never written. User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/amplitude_edits.h"
#include "platform/types.h"

// The half-size of a sample's handle square about its point.
constexpr int16_t kSampleHandleReach = 3;

// The sample value (as stored) at a row of a sub-lane: full scale over
// the sub-lane's height less two rows, the negative end at its top; held
// inside full scale (the bottom rows lie a little beyond it).
double SampleValueAtRow(int16_t top, int16_t height, int32_t row, const SampleScale& scale);

// Frame `frame` of the channel's audio written anew with `value` for
// `channel` and its other channels as they were, into the output (as
// ApplySampleEdit). A frame past the audio's end changes nothing (-50).
OSErr SetSampleValue(Handle audioData, int64_t frame, int16_t channel, double value, EditOutput* output);
// SetSampleValue on the current track into a new file of its own
// (RunTrackAudioEdit); *made names the file.
OSErr EditSampleValueAt(int64_t frame, int16_t channel, double value, FileSpec* made);
