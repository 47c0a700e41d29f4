#include "commands/event_walk.h"

#include <algorithm>

#include "model/event_list.h"
#include "model/selection_range.h"

namespace {

// Kinds from here up carry a channel in the status's low nibble.
constexpr uint8_t kFirstChannelKind = 0x80;

}  // namespace

EventWalkFilter gEventWalkFilter2 = AcceptEveryEvent;

bool AcceptEveryEvent() { return true; }

void SeekSelectionStart() {
  const EventBlock block = CurrentTrackEventBlock();
  gCurrentEvent = block.start == nullptr
                      ? nullptr
                      : FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, gSelectionStartTick);
}

void InitEventTemplate(TrackEvent* e, int32_t time) {
  e->time = std::max(time, 1);
  e->status = gEventKind >= kFirstChannelKind ? uint8_t(gEventKind | gEventChannel) : gEventKind;
}
