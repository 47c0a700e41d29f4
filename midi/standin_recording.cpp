// STAND-IN(recording): the record request's start routine until the record
// passes are driven from the transport. A record request starts no pass (its
// end procedure returns the transport to rest).
#include "midi/recording.h"

void StartRecordingRoutine() {}
