/*
 * Defines the metronome port's id, which starts at 0.
 */
#include "midi/metronome_port.h"

int16_t gMetronomePortId = 0;
