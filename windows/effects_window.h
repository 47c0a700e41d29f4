// The effects-chain window's frame as the undo store keeps it: read before
// a step and given back on undo. The window itself comes later; until then
// the frame is only kept.
#pragma once
#include <cstdint>

// Top, left, height, width.
extern int16_t gEffectsWindowFrame[4];
