// The effects-chain window is not built yet: its frame is only kept.
#include "windows/effects_window.h"

int16_t gEffectsWindowFrame[4] = {};
