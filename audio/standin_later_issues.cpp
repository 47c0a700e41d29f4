// STAND-IN(audio): the mixer's track activity meters come with their own
// issue; the per-track activity values live in the mixer's meter records,
// so there is nothing to reset.
#include "audio/graph/bus_mixing.h"

void ResetChainActivity() {}
