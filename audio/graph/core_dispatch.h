// Multi-core mixing: handing one block of a driver's node list to the
// mixing cores, and waiting for it. The device drivers dispatch from their
// callback threads, the render loop from the user-interface thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct WorkerNode;

// Posts command 6 with the node list to each of the first `count` cores
// and returns how many took it. The block has `count` shares; for each
// core that took none, one share is left to the final pass, so a full
// ring never leaves a block unfinished.
int32_t PostCoreJobs(WorkerNode* cores, int32_t count, AudioChannelNode* list);
// An offline render's sharing of blocks among `count` cores starts.
void BeginOfflineSharing(int32_t count);
// What sharing one block weighs: the mixing the block holds and what
// waking one core costs, in nanoseconds, the cores the render may use, and
// the most cores the last blocks showed the machine runs without delay.
struct BlockSharing {
  int64_t workNanoseconds = 0;
  int64_t wakeNanoseconds = 0;
  int32_t cores = 0;
  int32_t wakeLimit = 0;
};
// How long a part of the block each woken core, and the thread that posted
// the block (it takes shares while it waits), must get, in wake-ups: a
// shorter part costs more in hand-offs than it saves.
constexpr int64_t kWakesPerPart = 4;
// How many cores to wake for the block: as many as leave every part of
// the work worth kWakesPerPart wake-ups, within the cores and the limit;
// 0 for a block better mixed by one thread.
int32_t CoresWorthWaking(const BlockSharing& block);
// An offline render's decision for the list's next block: its node-frames
// at the mixing per node-frame that the blocks mixed alone measured (a
// node costs more with plug-ins, a sample form more than another), against
// the wake-ups the shared blocks measured, within the cores that the last
// shared blocks showed worth it: a shared block that cost the render
// thread, in posting and waiting, as much as mixing it alone halves them.
// A render's first blocks, and one now and then, are mixed alone.
int32_t OfflineCoresToWake(const AudioChannelNode* list, int32_t count);
// What the calling thread took to mix the block it was told to keep for
// itself, in nanoseconds: the work of the next ones.
void NoteBlockMixedAlone(uint64_t nanoseconds);
// An offline render's dispatch: the same shares, but only the first `wake`
// cores woken for them; WaitCoreJobsOffline mixes the shares no core took.
int32_t PostCoreJobsOffline(WorkerNode* cores, int32_t count, int32_t wake, AudioChannelNode* list);

// A core's job (command 6): takes shares of the block in flight and mixes
// them until none is left; whoever finishes the last share runs the final
// pass.
void RunCoreJob(WorkerNode* core);

// The device drivers' dispatch of one block.
void DispatchCoreJobs(AudioChannelNode* list);
void DispatchWinCoreJobs(AudioChannelNode* list);

// How long a device driver waits for the cores to finish a block, and the
// wait: false when it timed out.
constexpr uint32_t kCoreWaitMilliseconds = 1000;
bool WaitCoreJobs(uint32_t milliseconds);

// After a device callback took the half the cores finished last: waits for
// the block in flight (at most the drivers' time) and hands out the next.
// *late tells whether the half the next callback would take may still be
// written by the cores: after a time-out, and while the engine drains (no
// more waiting, no more blocks). A wait that succeeds after a late one
// hands nothing out, so that the next callback first takes the half that
// has just finished. False when the wait timed out.
bool FollowCoreBlock(bool* late, bool draining, AudioChannelNode* list, void (*dispatch)(AudioChannelNode* list));

// Mixes the shares of the block in flight that no core has taken, then
// waits for the rest without a deadline, as an offline render may: 0 once
// the block is finished, 47 when a core thread has ended and the block
// can never finish.
OSErr WaitCoreJobsOffline(WorkerNode* cores, int32_t count);

// The pass that ends a block shared by cores: the list-wide work, the
// nodes of core 0 and of every core that took no job, and every bus sum
// in list order. Run by whoever brings the countdown to 0; it then marks
// the block finished and sets the render-done event. The block's place in
// the song moved on when it was posted.
void FinishCoreBlock(AudioChannelNode* list);

// Whether the core (1-based) took no job of the block in flight: its
// nodes then fall to the final pass.
bool CoreTookNoJob(int32_t core);

// Switches that only tests set, read by the dispatch and by the cores.
struct CoreTestHooks {
  // The ring of this core (1-based; 0 none) reads as full at dispatch.
  std::atomic<int32_t> fullRingCore{0};
  // This core (1-based; 0 none) starts each job this many ms late.
  std::atomic<int32_t> lateCore{0};
  std::atomic<int32_t> lateMilliseconds{0};
  // An offline render wakes every core for every block, whatever its work.
  std::atomic<bool> shareEveryBlock{false};
};
extern CoreTestHooks gCoreTestHooks;
// The hooks' delay, on the core that runs a job.
void DelayCoreForTest(int32_t core);
