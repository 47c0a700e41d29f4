// The engine's side of the disk worker: its thread, the commands it runs
// for the stream buffers, and whether its ring still holds work.
#pragma once
#include <cstdint>

struct AudioChannelNode;

// Whether a playing node's halves are filled by a walk on the disk worker:
// while the worker runs and no render pulls the blocks (a render's thread
// may wait, and walks at once).
bool WalksOnDiskWorker();
// Posts the walk that fills the node's half to the disk worker, marking it
// pending until the half is whole. A ring that refused it marks the read
// failed, for the block processing to ask again or report.
void PostHalfWalk(AudioChannelNode* node, int32_t half);
// Whether a walk of either of the node's halves is still pending.
bool HalfWalksPending(const AudioChannelNode* node);

// True while the disk worker's ring holds commands not yet taken; false
// when no disk worker runs.
bool DiskRingBusy();
// Gives the record side its view of the disk worker.
void WireDiskWorkerHooks();
