// The marker search by kind: markers lie in time order, so the first one
// of the kinds after the tick is the nearest.
#include "editors/marker_search.h"

#include "model/current_state.h"
#include "model/section.h"

int32_t gFoundMarkerIndex = 0;

namespace {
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
