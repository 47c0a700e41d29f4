// The switch that every Tb service tests first: before start-up (and after
// shutdown) the services answer kErrLayerNotStarted instead of touching state.
#include "platform/layer.h"

#include <atomic>

#include "platform/memory.h"

namespace {
std::atomic<bool> gLayerStarted{false};
}

// Settings read from the environment are read here, once per start, so no
// service reads them while the engine runs.
OSErr TbLayerInit(uint32_t /*flags*/) {
  TbMemoryReadLimitSetting();
  TbMemoryKeepFreedPages();
  gLayerStarted.store(true);
  return noErr;
}

void TbLayerTerm() { gLayerStarted.store(false); }

bool TbLayerStarted() { return gLayerStarted.load(std::memory_order_relaxed); }
