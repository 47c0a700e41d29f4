// What the record side asks of the engine's disk worker, which writes the
// record buffers while a take runs.
#pragma once

// True while the disk worker still has commands queued or a write pending.
bool DiskRingBusy();
