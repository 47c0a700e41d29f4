#include "editors/hover_state.h"

#include "core/ui_hooks.h"
#include "platform/time.h"
#include "ui/window_records.h"

namespace {
bool gHoverOn = false;
bool gHoverEverBegan = false;
uint32_t gHoverStartTick = 0;
}  // namespace

void SetHoverState(int16_t state, int16_t redraw) {
  if (state != 0) {
    gHoverOn = gHoverEverBegan = true;
    gHoverStartTick = TbTicks();
    return;
  }
  const bool wasOn = gHoverOn;
  gHoverOn = false;
  if (redraw != 0 && wasOn) RequestWindowUpdate(kKindGraphicEditor);
}

void RestartHoverTick() {
  gHoverEverBegan = true;
  gHoverStartTick = TbTicks();
}

bool IsHoverStateOn() { return gHoverOn; }

uint32_t HoverStateStartTick() { return gHoverStartTick; }

bool IsHoverActive() {
  // A redraw just after the state ended still draws light: the view may
  // still be moving under the last scroll.
  if (gHoverEverBegan && TbTicks() - gHoverStartTick < kHoverStateTicks) return true;
  return gHoverOn;
}
