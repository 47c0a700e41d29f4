// The marker search by kind and the tick-counted sleep.
#include "editors/editor_services.h"

#include "model/current_state.h"
#include "model/section.h"
#include "platform/time.h"

int32_t gFoundMarkerIndex = 0;

namespace {
constexpr uint32_t kMsPerSecond = 1000, kTicksPerSecond = 60;
// Kinds beyond the mask's bits are never asked for.
constexpr uint8_t kMaskBits = 32;
}  // namespace

int32_t FindNextMarkerOfTypes(int32_t tick, Marker** marker, uint32_t typeMask) {
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    Marker* candidate = GetMarker(i);
    if (candidate->time <= tick || candidate->kind >= kMaskBits || (typeMask & (1u << candidate->kind)) == 0) continue;
    *marker = candidate;
    gFoundMarkerIndex = i;
    return candidate->time;
  }
  *marker = nullptr;
  gFoundMarkerIndex = count;
  return gCurrentSection != nullptr ? gCurrentSection->sectionLength : 0;
}

uint32_t SleepTicks(uint32_t n) {
  TimeSleepMilliseconds(n * kMsPerSecond / kTicksPerSecond);
  return TbTicks();
}
