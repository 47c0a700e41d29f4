// The parameter edit being recorded into automation: remote control and a
// plug-in's own editor change a parameter, and the effects side writes the
// range of the edit into the owner's automation list when the edit ends.
#pragma once
#include <cstdint>

#include "docs/automation_list.h"
#include "platform/types.h"

struct PendingParameterEdit {
  int32_t lowestPosition;   // rack positions of the instances touched
  int32_t highestPosition;
  int32_t rangeStart;       // -1 with rangeEnd 0x7FFFFFFF: no edit pending
  int32_t rangeEnd;
  uint32_t latestTime;
  Handle owner;             // the AudioChannelData whose automation is edited
  AutomationEvent event;    // the event being built, kind 3
};
constexpr int32_t kNoPendingRangeStart = -1, kNoPendingRangeEnd = 0x7FFFFFFF;
extern PendingParameterEdit gPendingParameterEdit;
