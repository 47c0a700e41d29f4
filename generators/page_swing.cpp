// The swing and the velocity pattern the editors take from the
// arpeggiator the Keyboard window shows: its current page's swing byte,
// which the clock thread plays from too, so a change is written under the
// engine lock, and its steps' velocities.
#include <algorithm>

#include "core/engine_lock.h"
#include "generators/keyboard_window.h"
#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"

namespace {

// The current arpeggiator's current page; null when the slot is empty.
uint8_t* CurrentArpeggiatorPage() {
  Arpeggiator* record = gCurrentArpeggiator.get();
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

uint8_t CurrentPagePatternVelocity(int32_t position, uint8_t played) {
  const uint8_t* page = CurrentArpeggiatorPage();
  if (page == nullptr || position < 0) return played;
  const int32_t steps = std::clamp<int32_t>(page[kPageStepCountAt], 1, kArpStepCount);
  // The step the page would play there, and the velocity step it takes.
  const int32_t velocitySteps = page[kPageVelocityStepsAt];
  const int32_t at = position % steps;
  const uint8_t* step = ArpStep(page, velocitySteps != 0 ? at % velocitySteps : at);
  return StepVelocity(StepWord(step, kStepVelocityAt), played, page[kPageVelocityModeAt]);
}
