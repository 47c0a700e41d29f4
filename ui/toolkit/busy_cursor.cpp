// The step counter wraps at 16 bits; the cursor is chosen from its low three
// bits, so a wrapped (negative) step still names one of the eight cursors.
// Tick comparisons go through a signed difference so the wrap of the tick
// counter does not stop the animation.
#include "ui/toolkit/busy_cursor.h"

#include "platform/time.h"
#include "ui/toolkit/cursors.h"

uint32_t gBusyCursorDue = 0;
int16_t gBusyCursorStep = 0;

namespace {
constexpr uint32_t kBusyCursorTicks = 10;
}  // namespace

void AdvanceBusyCursor() {
  SetCursorKind(int16_t(kFirstBusyCursor + (gBusyCursorStep & 7)));
  gBusyCursorStep = int16_t(uint16_t(gBusyCursorStep) + 1u);
  gBusyCursorDue = TbTicks() + kBusyCursorTicks;
}

void AnimateBusyCursor() {
  if (int32_t(TbTicks() - gBusyCursorDue) > 0) AdvanceBusyCursor();
}
