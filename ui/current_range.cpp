// The cue takes the range; the transport window that marks matching locator
// buttons and redraws its range items does not exist in this build.
#include "ui/current_range.h"

#include "model/locators.h"

void SetCurrentRange(const PositionRecord* start, const PositionRecord* end) {
  if (start->tick >= end->tick) return;
  gCueStart = *start;
  gCueEnd = *end;
}
