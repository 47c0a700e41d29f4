// The switch that every Tb service tests first: before start-up (and after
// shutdown) the services answer kErrLayerNotStarted instead of touching state.
#include "platform/layer.h"

#include <atomic>

namespace {
std::atomic<bool> gLayerStarted{false};
}

OSErr TbLayerInit(uint32_t /*flags*/) {
  gLayerStarted.store(true);
  return noErr;
}

void TbLayerTerm() { gLayerStarted.store(false); }

bool TbLayerStarted() { return gLayerStarted.load(std::memory_order_relaxed); }
