// Names made distinct by a numbered suffix, as soft-synth ports and
// inserted plug-ins show them.
#pragma once
#include "platform/types.h"

// Appends "-2" to the name, or raises the number after a final hyphen by
// one. False (the name unchanged) when the result would exceed 31
// characters.
bool MakeUniqueName(StringPtr name);
