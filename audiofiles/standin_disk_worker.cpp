// STAND-IN(audio): no disk worker runs yet, so nothing is ever
// queued; the record side writes its blocks itself.
#include "audiofiles/disk_worker.h"

bool DiskRingBusy() { return false; }
