// Resetting the transport. Nothing plays yet in this build: there are no
// play counters or sync state to clear and no MIDI playback to stop.
#include "app/transport_reset.h"

void ResetTransportState() {}
