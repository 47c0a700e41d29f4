// The section that plays and the start of the play chain.
#include "model/play_state.h"

#include "model/current_state.h"
#include "platform/memory.h"

uint8_t gPlaying = 0;
Handle gPlaySectionHandle = 0;
std::atomic<Section*> gPlayChainStart{nullptr};

void SetPlaySection(Handle section) {
  if (section == 0) {
    for (int32_t i = 0; i < SectionSlotCount() && section == 0; ++i) section = gSectionHandles[i];
  }
  gPlaySectionHandle = section;
  gPlayChainStart.store(section ? static_cast<Section*>(TbHandleDeref(section)) : nullptr);
}
