// The section-length bookkeeping that the track ends need.
#include "model/track_end_services.h"

#include "model/current_state.h"
#include "model/tempo_map.h"

// Stores the current section's length in ticks, then derives the subframe length from the stored
// value, so both change together; without a section nothing happens.
void SetSectionLength(int32_t endTick) {
  if (gCurrentSection == nullptr) return;
  gCurrentSection->sectionLength = endTick;
  UpdateSectionLengthSubframes(false);
}

void UpdateSectionLengthSubframes(bool /*transportToo*/) {
  if (gCurrentSection == nullptr) return;
  gCurrentSection->lengthSubframes = TicksToSubframes(gCurrentSection->sectionLength);
}
