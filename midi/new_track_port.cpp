/*
 * Defines the port id for new tracks, starting at 0.
 */
#include "midi/new_track_port.h"

int16_t gNewTrackPortId = 0;
