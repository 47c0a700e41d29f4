// The "Pitch Bend" dialog of the Options menu: the pitch bend of the range
// set to one value, added to, scaled or ramped, in cents at the output's
// bend range, which the dialog may change first. OK stores the values and
// runs the change as one undo step; Cancel changes nothing. User-interface
// thread only.
#pragma once
#include <cstdint>

constexpr int16_t kPitchBendDialog = 516;
constexpr int32_t kBendSetItem = 3, kBendAddItem = 4, kBendPercentItem = 5, kBendRampItem = 6;
constexpr int32_t kBendSetField = 7, kBendAddField = 8, kBendPercentField = 9, kBendFromField = 10,
                  kBendToField = 11;
constexpr int32_t kBendRangeField = 12, kBendSetRangeItem = 13;
constexpr int32_t kCentsPerSemitone = 100;

// The item that ended the dialog.
int32_t RunPitchBendDialog();
