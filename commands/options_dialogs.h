// The dialogs of the Options commands that change the values and lengths
// of the events in the edit range: OK stores the settings and runs the
// command in one undo step; Cancel leaves everything as it was.
#pragma once
#include <cstdint>

constexpr int16_t kLimitDialog = 142;
constexpr int16_t kDurationDialog = 503;
constexpr int16_t kVelocityDialog = 511;
constexpr int16_t kChannelDialog = 513;
constexpr int16_t kThinDataDialog = 527;

void RunLimitDialog();
void RunVelocityDialog();
void RunThinDataDialog();
void RunChannelDialog();
void RunDurationDialog();
