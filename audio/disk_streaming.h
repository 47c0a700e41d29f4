// The engine's side of the disk worker: its thread, the commands it runs
// for the stream buffers, and whether its ring still holds work.
#pragma once

// True while the disk worker's ring holds commands not yet taken; false
// when no disk worker runs.
bool DiskRingBusy();
// Gives the record side its view of the disk worker.
void WireDiskWorkerHooks();
