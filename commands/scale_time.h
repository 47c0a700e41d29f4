// Scaling the times of the edit range by a ratio: event times, note
// durations and subsection lengths of the selected tracks, their ends, and,
// when every track is selected, the markers and (when asked) the conductor
// events of the range. User-interface thread only.
#pragma once
#include <cstdint>

// The current track's events of the range that the walk's second filter
// accepts: time = start + (time - start) x factor, a note's duration (not
// 0) and a subsection's length scaled alike (at least 1), all truncated
// toward zero; the list is sorted again. (The whole-song form taking a
// numerator and a denominator is the resolution change's, in the model.)
void ScaleEventTimes(double factor);
// Within the caller's undo step, over the selected tracks: the factor is
// numerator / denominator; nothing happens for a denominator of 0 or a
// ratio that is not positive.
void ScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor);
// One undo step named "Scale Time" over the edit range; refused on an empty
// range.
void RunScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor);
