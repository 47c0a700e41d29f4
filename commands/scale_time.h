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
// What ScaleTime does to the audio of the selected audio tracks.
constexpr uint8_t kScaleTimeStretchAudio = 0x04;       // the range's frames are resampled by the factor
constexpr uint8_t kScaleTimeInsertDeleteAudio = 0x08;  // what follows the range moves with its end
// Within the caller's undo step, over the selected tracks: the factor is
// numerator / denominator; nothing happens for a denominator of 0 or a
// ratio that is not positive. With kScaleTimeStretchAudio each selected
// audio track's frames of the range become the factor times as many
// (ResampleTrackAudio); with kScaleTimeInsertDeleteAudio too the audio after
// the range moves by the change, without it the audio after the range stays
// where it was: a longer range covers its first frames, a shorter one leaves
// a gap. A failure is shown and the track's audio stays as it was.
void ScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor, uint8_t audio = 0);
// Names the undo step being taken "Scale Time".
void SetUndoKindScaleTime();
// One undo step named "Scale Time" over the edit range; refused on an empty
// range.
void RunScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor,
                  uint8_t audio = kScaleTimeStretchAudio);

// What ScaleTimeKeepingDuration does beside the scaling.
constexpr uint8_t kScaleTimeSwapRatio = 0x01;    // the factor is denominator / numerator
constexpr uint8_t kScaleTimeKeepDuration = 0x02;  // the range keeps its length in time
// Within the caller's undo step: ScaleTime over the selected tracks (the
// range's tempo events moved with the material when every track is
// selected), the range's end following the factor. Keeping the duration,
// the scaled range's tempos are then fitted so that it lasts what it lasted
// before, the tempo after the range is put back at its end (unless the range
// reaches the section's end), the tempo scale returns to 1.0, and the
// section length, marker times and song position follow.
void ScaleTimeKeepingDuration(int32_t numerator, int32_t denominator, uint8_t actions);
