// Until clock sync is built nothing follows an external clock: real-time
// messages are consumed, everything else passes.
#include "midi/sync_input.h"

bool SyncInputFilter(uint8_t status) { return status < 0xF8; }
