// Multi-core mixing: handing one block of a driver's node list to the
// mixing cores, and waiting for it. The device drivers dispatch from their
// callback threads, the render loop from the user-interface thread.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct WorkerNode;

// Posts command 6 with the node list to each of the first `count` cores
// and returns how many took it. The countdown counts only those, and the
// cores that took none have their nodes rendered by the final pass, so a
// full ring never leaves a block unfinished.
int32_t PostCoreJobs(WorkerNode* cores, int32_t count, AudioChannelNode* list);

// The device drivers' dispatch of one block.
void DispatchCoreJobs(AudioChannelNode* list);
void DispatchWinCoreJobs(AudioChannelNode* list);

// Waits for the block in flight without a deadline, as an offline render
// may: 0 once the cores finished it, 47 when a core thread has ended and
// the block can never finish.
OSErr WaitCoreJobsOffline(WorkerNode* cores, int32_t count);
