// The "Continuous Audio Data" dialog: Options > Continuous Data with an
// audio or automation lane of the graphic editor in front. It names the
// lane and its range, and sets the selection's values to one, adds to
// them, scales them or ramps them, as real numbers; a value outside its
// limits shows a message and keeps the dialog open. OK stores the values
// for the next run and changes the lane as one undo step.
// User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kContinuousAudioDataDialog = 566;
constexpr int32_t kAudioDataSetItem = 3, kAudioDataAddItem = 4, kAudioDataPercentItem = 5, kAudioDataRampItem = 6;
constexpr int32_t kAudioDataSetField = 7, kAudioDataAddField = 8, kAudioDataPercentField = 9,
                  kAudioDataFromField = 10, kAudioDataToField = 11;
constexpr int32_t kAudioDataNameItem = 20, kAudioDataMinimumItem = 21, kAudioDataMaximumItem = 22;

// The item that ended the dialog.
int32_t RunContinuousAudioDataDialog();
