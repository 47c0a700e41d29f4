// Resampling: the frames of a selection stretched or squeezed in time by a
// ratio, each output frame read between the two input frames about its
// place by a straight line. The result is written to a new file and takes
// the selection's place as one region of the new length, so that what
// follows moves by the difference. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "model/audio_records.h"
#include "platform/types.h"

// The frames [start, end) of the channel's timeline (whose records are
// `records`) replaced by one region of the last `made` frames written to
// the output, shaped after the record where the span starts: what follows
// moves by the difference. The overview of the span is built again.
OSErr ReplaceSpanByOutput(Handle audioData, const std::vector<AudioRegion>& records, int64_t start, int64_t end,
                          int64_t made, const EditOutput& output, const SampleScale& scale);

// The frames `frames` input frames become at the ratio (input frames per
// output frame): the nearest whole number, at least one for any input.
int64_t ResampledFrames(int64_t frames, double ratio);

// Resamples frames [start, end) of the channel's audio (gaps and silenced
// regions read as silence) into the output: output frame j lies at input
// position j x ratio. kErrParam for a ratio that is not above 0 or an
// empty range. On an error the table is left as it was.
OSErr ApplyResample(Handle audioData, int64_t start, int64_t end, double ratio, EditOutput* output);

// ApplyResample of the current track's edit selection into a new file of
// its own (RunTrackAudioEdit); *made names the file.
OSErr ResampleTrackAudio(double ratio, FileSpec* made);
