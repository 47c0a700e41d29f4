// Options ▸ Duration: the notes of the edit range of every selected track
// set to one length, scaled by a constant or gradual percentage, lengthened
// by a number of clocks or stretched to the next note (chords kept
// together); then, when asked, lined up one after another or trimmed so
// that notes of one pitch leave a gap. User-interface thread only.
#pragma once
#include <cstdint>

enum DurationMode : uint16_t {
  kDurationSet = 0,        // "Set durations to:"
  kDurationScaleFrom = 1,  // "Scale from" .. "% to": gradual over the range
  kDurationExtend = 2,     // "Extend durations to next note"
  kDurationAdd = 3,        // "Add"
  kDurationScaleTo = 4,    // "Scale to"
};
constexpr uint8_t kDurationConcatenate = 0x01;  // "Concatenate notes."
constexpr uint8_t kDurationTrim = 0x02;         // "Trim overlapping notes to leave a minimum"
// A note with no next note is not stretched to the range end.
constexpr uint8_t kDurationNoStretchToEnd = 0x08;
// The mark a trim leaves on a note it had to shorten to one clock.
constexpr uint8_t kTrimmedToNothingMark = 0x02;

// What one run of the walker does; the Duration dialog's settings persist
// in gDurationSettings.
struct DurationParameters {
  uint16_t mode = kDurationSet;
  int32_t setValue = 0;  // clocks; also the slot length of concatenation
  int32_t scaleFrom = 100;
  int32_t scaleFromEnd = 100;
  int32_t scaleTo = 100;
  int32_t addValue = 0;
  uint8_t chordWindow = 10;
  int32_t minimumGap = 0;
  uint8_t flags = 0;
};
extern DurationParameters gDurationSettings;

// The walker on the current track (nothing when it has no events).
void ChangeTrackDurations(const DurationParameters* parameters);
// One undo step over every selected track with gDurationSettings.
void RunDuration();
