// The swing the editors take from the arpeggiator the Keyboard window
// shows: its current page's swing byte, which the clock thread plays from
// too, so a change is written under the engine lock.
#include <algorithm>

#include "core/engine_lock.h"
#include "generators/keyboard_window.h"
#include "midi/arpeggiator/arpeggiator_record.h"

namespace {

// The current arpeggiator's current page; null when the slot is empty.
uint8_t* CurrentArpeggiatorPage() {
  const int32_t index = gCurrentArpeggiatorIndex;
  if (index < 0 || index >= kArpeggiatorCount) return nullptr;
  Arpeggiator* record = gArpeggiatorSlots[index].load(std::memory_order_acquire);
  if (record == nullptr) return nullptr;
  const int32_t page = record->bytes[kArpCurrentPageAt];
  if (page >= kArpPageCount) return nullptr;
  return ArpPage(record, page);
}

}  // namespace

int16_t CurrentPageSwing() {
  const uint8_t* page = CurrentArpeggiatorPage();
  // A page never given a swing plays straight.
  if (page == nullptr || page[kPageSwingAt] == 0) return kStraightSwing;
  return page[kPageSwingAt];
}

bool SetCurrentPageSwing(int16_t swing) {
  uint8_t* page = CurrentArpeggiatorPage();
  if (page == nullptr) return false;
  const EngineEditScope edit;
  page[kPageSwingAt] = uint8_t(std::clamp(swing, kLowestPageSwing, kHighestPageSwing));
  return true;
}
