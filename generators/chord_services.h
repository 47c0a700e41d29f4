// The chord and scale knowledge of the rhythm and lead generator that the
// marker conversion of older documents uses.
#pragma once
#include <cstdint>

#include "platform/types.h"

// 0 and the chord (root key in the high byte, chord number in the low) and
// bass when the name is a chord name; non-zero when it is not.
int16_t ParseChordName(ConstStringPtr name, uint16_t* chord, uint8_t* bass);
// The scale number that goes with a chord.
uint16_t ScaleOfChord(uint16_t chord);
// The chord number a scale gives for a marker whose chord number is not a
// plain chord (12 or more).
uint8_t ChordNumberOfScale(uint16_t scale, uint8_t chord);
// The program's option that says old chord markers were already upgraded.
bool IsChordUpgradeOptionSet();
