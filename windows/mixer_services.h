// What the outputs table asks of the mixer window: laying out its panes,
// redrawing it after the outputs changed, and its labels.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Places the mixer's panes and updates its aux-buss menu (when it is open).
void LayoutMixerPanes();
// Re-lays out the mixer's controls and invalidates it.
void RefreshMixerLayout();
// Item n of the mixer's label list ('STR#' 138), in gPascalScratch.
StringPtr GetMixerLabel(int32_t n);
