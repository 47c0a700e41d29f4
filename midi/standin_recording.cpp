// STAND-IN(recording): the record request's start routine until the record
// passes are driven from the transport, and the tempo list of a recording
// that the sync input appends to. A record request starts no pass (its end
// procedure returns the transport to rest), and without a record buffer
// there is no tempo list to append to.
#include "midi/recording.h"
#include "midi/sync_input.h"

void StartRecordingRoutine() {}

OSErr RecordTempoChange(int32_t, uint16_t) { return noErr; }
