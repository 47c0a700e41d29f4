// The Remote Control window's ranges dialog: the values an entry accepts
// and the values it maps them to, with its option flags, each within the
// limits its command and message kind allow. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int16_t kControllerRangesDialog = 558;
enum ControllerRangesItem : int16_t {
  kRangesInLow = 3,
  kRangesInHigh = 4,
  kRangesOutLow = 5,
  kRangesOutHigh = 6,
  kRangesArrows = 7,
  kRangesMapToOutput = 8,
  kRangesPassOn = 13,
  kRangesRelativeInput = 14,
  kRangesToggles = 15,
};

// The limits of an entry's ranges.
struct RemoteRangeLimits {
  int32_t inLow, inHigh;    // what the message kind sends
  int32_t outLow, outHigh;  // what the command takes, as the dialog shows it
  int32_t shownOffset;      // shown = stored + offset
  bool symmetric;           // the output is -n..n for the n entered
};
// For a status (message kind), a command and whether the input counts
// relative.
RemoteRangeLimits RemoteRangeLimitsOf(uint8_t status, uint16_t command, bool relativeInput);

// Runs the dialog on a row of the shown list: 0 when OK stored, kErrParam
// for no such row, kErrRunAgain while the matchers held the lists, 1 for
// a cancel.
OSErr EditRemoteEntryRanges(int32_t row);
