// No chord or scale tables are loaded in this build: no name parses as a
// chord, no chord has a scale, a scale changes no chord number, and the
// upgrade option is clear.
#include "generators/chord_services.h"

int16_t ParseChordName(ConstStringPtr, uint16_t*, uint8_t*) { return 1; }
uint16_t ScaleOfChord(uint16_t) { return 0; }
uint8_t ChordNumberOfScale(uint16_t, uint8_t chord) { return chord; }
bool IsChordUpgradeOptionSet() { return false; }
