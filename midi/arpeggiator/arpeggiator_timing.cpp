// Step lengths, swing pairs, flam gaps and step offsets of a page.
#include "midi/arpeggiator/arpeggiator_timing.h"

#include <algorithm>

#include "core/arithmetic.h"
#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/resolution.h"

int32_t StepLengthOf(const uint8_t* page) {
  const int32_t stored = PageStepLength(page);
  if (stored > 0) return stored;
  // Table entry 0 serves as the whole note, so at 480 clocks per quarter an eighth gives 1920 / 8
  // = 240 ticks. The index is held to the table's end and the product is formed in 64 bits.
  return std::max<int32_t>(1, int32_t(int64_t(kNoteLengthWeights[std::min<int32_t>(page[kPageSyncAt],
                                                                                   kNoteLengthCount - 1)]) *
                                      gDocClocksPerQuarter * kQuartersPerWhole / kNoteLengthWeights[0]));
}

int32_t StepCountOf(const uint8_t* page) { return std::clamp<int32_t>(page[kPageStepCountAt], 1, kArpStepCount); }

void ApplyPageTiming(ArpSwingPair* pair, const uint8_t* page) {
  const int32_t base = StepLengthOf(page);
  const int32_t swing = page[kPageSwingAt];
  const bool swung = swing > 0 && swing < 2 * kArpStraightSwing;
  pair->pendingFirst = std::max(swung ? MulDivRounded(base, swing, kArpStraightSwing) : base, 1);
}

// With base 120 and swing 60 the first length is 120 * 60 / 50 = 144 and its partner 240 - 144 =
// 96. With base 1 and swing 99 the first rounds to 2 and leaves 0, so both steps last 2.
void SetSwingPair(ArpSwingPair* pair, int32_t first, int32_t base) {
  if (first == 0) return;
  pair->current = first;
  const int32_t second = 2 * base - first;
  // A step of no ticks would sound together with the next one.
  pair->second = second > 0 ? second : first;
  pair->base = base;
  pair->pendingFirst = 0;
}

int32_t SwungStepLength(const uint8_t* page, int32_t stepCounter) {
  ArpSwingPair pair;
  ApplyPageTiming(&pair, page);
  SetSwingPair(&pair, pair.pendingFirst, StepLengthOf(page));
  return stepCounter % 2 == 0 ? pair.current : pair.second;
}

int32_t SetGateLength(const uint8_t* page, const uint8_t* step, int32_t stepIndex) {
  return MulDivRounded(StepLengthOf(page), StepFlamPercent(page, step, stepIndex), kWholePercent);
}

int32_t PreviousNonTieStep(const uint8_t* page, int32_t step) {
  while (step > 0 && ArpStep(page, step)[kStepDurationCodeAt] == kStepTie) --step;
  return step;
}

int32_t StepTickOffset(const uint8_t* page, int32_t step) {
  const int32_t count = StepCountOf(page);
  // A step at or past the count takes the whole pass, ties or not. Otherwise, with lengths 144 and
  // 96, step 3 lies at 384, but if it is a tie continuing step 2 it gives 240.
  step = step < count ? PreviousNonTieStep(page, std::max(step, 0)) : count;
  int32_t ticks = 0;
  for (int32_t k = 0; k < step; ++k) ticks += SwungStepLength(page, k);
  return ticks;
}
