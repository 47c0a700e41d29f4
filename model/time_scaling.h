// Scaling every event of every track of the current section over the whole
// song: the edit commands' time scaling, as the change of clock resolution
// needs it.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Event times t become (t - 1) x numerator / denominator + 1, note durations
// and subsection lengths (at least 1 tick) are scaled alike, all truncated;
// each track's end, its loops and its loop record's end are rescaled as
// ticks (RescaleTick). A list that turns out damaged is scaled up to the
// damage and reported.
OSErr ScaleEventTimes(int32_t numerator, int32_t denominator);
