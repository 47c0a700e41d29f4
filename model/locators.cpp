// The four locator memories. A stored memory is written through to the
// section's triples, which keep only the low 32 bits of each sample
// position; recalling works from the table, which keeps them whole.
#include "model/locators.h"

#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/selection_range.h"
#include "model/windows_hooks.h"

// Both cues begin at tick 1, so the range is empty until SetCurrentRange accepts one whose start
// lies before its end.
PositionRecord gCueStart = {1, 0, 0.0f};
PositionRecord gCueEnd = {1, 0, 0.0f};
LocatorMemory gLocatorTable[kLocatorMemories] = {};
uint8_t gLocatorMask = 0;

namespace {
LocatorTriple TripleOf(const PositionRecord& r) {
  return {r.tick, static_cast<uint32_t>(r.sample), r.rate};
}
}  // namespace

void SetCurrentRange(const PositionRecord* start, const PositionRecord* end) {
  // An empty or reversed range leaves both cues as they were.
  if (start->tick >= end->tick) return;
  gCueStart.sample = start->sample;
  gCueStart.rate = start->rate;
  SetCueTick(&gCueStart, start->tick);
  gCueEnd.sample = end->sample;
  gCueEnd.rate = end->rate;
  SetCueTick(&gCueEnd, end->tick);
}

void SetCueTick(PositionRecord* cue, int32_t tick) { __atomic_store_n(&cue->tick, tick, __ATOMIC_RELAXED); }

void StoreOrRecallLocator(int32_t memory, bool store) {
  if (memory < 0 || memory >= kLocatorMemories) return;
  // Memory 2 gives bit 0x04: storing it while the mask reads 0x11 makes 0x15, and clearing the
  // recall mark leaves 0x05.
  const uint8_t bit = uint8_t(1u << memory);
  LocatorMemory& m = gLocatorTable[memory];
  if (store) {
    m.start = gCueStart;
    m.end = gCueEnd;
    gLocatorMask = uint8_t((gLocatorMask | bit) & ~kLocatorRecallMark);
    if (gCurrentSection) {
      // The section holds start and end side by side, so memory 3 fills triples 6 and 7.
      gCurrentSection->locators[2 * memory] = TripleOf(m.start);
      gCurrentSection->locators[2 * memory + 1] = TripleOf(m.end);
      gDocumentDirty = 1;
    }
    gWindows.RedrawTransportLocators(uint8_t(bit | kLocatorRecallMark));
    return;
  }
  // A start tick of 0, as in the zeroed table, stands for an empty memory.
  if (m.start.tick == 0) {
    gLocatorMask &= uint8_t(~bit);
    return;
  }
  // The ticks go through the edit range first; the cue is then set from the records the selection
  // gives back.
  SetRangeTicks(m.start.tick, m.end.tick);
  ResetPitchRange();
  PositionRecord start, end;
  GetSelectionLocators(&start, &end);
  SetCurrentRange(&start, &end);
  gEditors.RedrawTrackViews(true);
  gWindows.RedrawTransportLocators(0x1F);
}
