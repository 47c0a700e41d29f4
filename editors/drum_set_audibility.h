// The drum set as playback reads it: whether a pitch is marked audible for
// a track whose drum filter is on. The drum editor that marks rows comes
// later; until then every pitch is audible.
#pragma once
#include <cstdint>

#include "platform/types.h"

bool IsDrumPitchAudible(Handle drumSet, uint8_t pitch);
