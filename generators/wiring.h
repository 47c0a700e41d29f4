// The generators' wiring: every slot they fill in the records of the layers
// below them.
#pragma once

// The arpeggiator's runs take their scales from the generators' scale
// tables, the key fields their scale tonic from the generators' key
// look-up, and chord markers their chord from the chord symbol parser.
// Start-up calls it once.
void WireGenerators();
