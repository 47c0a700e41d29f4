// The "Continuous Data" dialog of the Options menu: modulation, channel
// pressure or one controller of the range set to one value, added to,
// scaled or ramped, with the values the Velocity dialog shares. OK stores
// them and runs the change as one undo step; Cancel changes nothing. The
// data first chosen is the graphic editor's data lane when it is in front
// on a controller or channel-pressure lane, the controller on an audio
// track, else the last choice; the controller's name shows beside its
// number.
// User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kContinuousDataDialog = 515;
constexpr int32_t kContinuousModulationItem = 3, kContinuousPressureItem = 4, kContinuousControllerItem = 5;
constexpr int32_t kContinuousNumberItem = 6, kContinuousNameItem = 16;
constexpr int32_t kContinuousSetItem = 7, kContinuousAddItem = 8, kContinuousPercentItem = 9,
                  kContinuousRampItem = 10;
constexpr int32_t kContinuousSetField = 11, kContinuousAddField = 12, kContinuousPercentField = 13,
                  kContinuousFromField = 14, kContinuousToField = 15;
constexpr int32_t kContinuousArrowsItem = 17;

// The item that ended the dialog.
int32_t RunContinuousDataDialog();
