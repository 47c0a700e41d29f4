// Multi-core mixing dispatch. The dispatcher counts the block's cores
// before it posts, and takes each core that refused the job off the count
// itself, with the same rule the cores follow: whoever brings the count to
// 0 finishes the block. So a full ring costs that core's share of the
// work, moved to the final pass, and never the block.
#include "audio/core_dispatch.h"

#include <sched.h>

#include "audio/asio_driver.h"
#include "audio/block_processing.h"
#include "audio/channel_node.h"
#include "audio/driver_record.h"
#include "audio/engine_graph.h"
#include "audio/win_audio_driver.h"
#include "audio/worker_threads.h"
#include "midi/clock/transport_state.h"
#include "platform/status.h"
#include "platform/threads.h"
#include "platform/time.h"

CoreTestHooks gCoreTestHooks;

namespace {

// One bit per core number (1 to 255): set by the dispatcher for the block
// in flight, before it takes the core off the countdown, so the pass that
// the countdown releases sees it.
constexpr int32_t kCoreBitWords = 4;
std::atomic<uint64_t> gCoresWithoutJob[kCoreBitWords];

void ClearCoresWithoutJob() {
  for (std::atomic<uint64_t>& word : gCoresWithoutJob) word.store(0, std::memory_order_relaxed);
}

void MarkCoreWithoutJob(int32_t core) {
  if (core <= 0 || core >= 64 * kCoreBitWords) return;
  gCoresWithoutJob[core / 64].fetch_or(uint64_t(1) << (core % 64), std::memory_order_relaxed);
}

// A core that refused the job leaves the countdown; the last one out ends
// the block.
void TakeCoreOffBlock(int32_t core, AudioChannelNode* list) {
  MarkCoreWithoutJob(core);
  if (gMixCountdown.fetch_sub(1) == 1) FinishCoreBlock(list);
}

// The block length the cores were started with, else the driver's.
int32_t BlockFramesOf(const WorkerNode* cores, int32_t count, const AudioChannelNode* list) {
  const int32_t frames = count > 0 ? cores[0].blockFrames.load() : 0;
  if (frames != 0) return frames;
  const AudioDriverOps* driver = list->driver;
  return driver != nullptr && driver->GetBlockFrames != nullptr ? driver->GetBlockFrames() : list->framesPerBlock;
}

OSErr PostJob(WorkerNode* core, int32_t number, AudioChannelNode* list) {
  if (gCoreTestHooks.fullRingCore.load(std::memory_order_relaxed) == number) {
    if ((core->flags.load() & kWorkerFullRingNotAnError) == 0) PostEngineError(kMsgRingBufferFull);
    return kMsgRingBufferFull;
  }
  return PostWorkerCommand(list, kWorkerRenderBlock, core);
}

// The dispatch of both drivers and of the render. With `stopAtRingless`
// the cores from the first one without a ring on take no job (the Windows
// audio driver's array holds nodes it has not started).
int32_t PostJobs(WorkerNode* cores, int32_t count, AudioChannelNode* list, bool stopAtRingless) {
  if (list == nullptr) return 0;
  ClearCoresWithoutJob();
  // Nodes numbered for cores beyond those in use fall to the final pass.
  for (int32_t core = count + 1; core <= int32_t(gMixCoreCount); ++core) MarkCoreWithoutJob(core);
  if (gRenderDoneEvent != nullptr) EventReset(gRenderDoneEvent);
  // The block's place moves on before any core renders, as it does before
  // a single worker's block: nodes that read the song position (loops,
  // automation) then render the same frames however the block is shared.
  if (list == gClockNode) AdvancePositionOffset(list, BlockFramesOf(cores, count, list));
  if (count <= 0) {
    gMixCountdown.store(0);
    FinishCoreBlock(list);
    return 0;
  }
  gMixCountdown.store(count);
  int32_t posted = 0;
  bool ringless = false;
  for (int32_t index = 0; index < count; ++index) {
    WorkerNode* core = &cores[index];
    ringless = ringless || (stopAtRingless && core->ring.load(std::memory_order_acquire) == nullptr);
    if (!ringless && PostJob(core, index + 1, list) == noErr) {
      ++posted;
    } else {
      TakeCoreOffBlock(index + 1, list);
    }
  }
  return posted;
}

// Whether the block in flight is done, waiting that long for it. The event
// tells, where there is one: the countdown drops to -1 a moment before the
// finisher sets the event, and the event of a finished block must not be
// set again under the next one.
bool BlockDone(uint32_t milliseconds) {
  if (gRenderDoneEvent != nullptr) return EventWait(gRenderDoneEvent, milliseconds) == WaitResult::Signaled;
  if (gMixCountdown.load() < 0) return true;
  sched_yield();
  return gMixCountdown.load() < 0;
}

// The block in flight can no longer finish: every core that took it has
// run all it was given or has ended, at least one has ended, and still the
// block is not done. A core runs the final pass inside its job, so once
// every ring is empty a block that finished has said so.
bool BlockLost(const WorkerNode* cores, int32_t count) {
  bool ended = false;
  for (int32_t index = 0; index < count; ++index) {
    if (CoreTookNoJob(index + 1)) continue;
    if (cores[index].threadId.load() == 0) {
      ended = true;
    } else if (!WorkerRingEmpty(&cores[index])) {
      return false;
    }
  }
  return ended && !BlockDone(0);
}

// How long an offline wait sleeps between looks at the core threads.
constexpr uint32_t kOfflineLookMilliseconds = 100;
// How long an offline wait spins before it sleeps.
constexpr uint32_t kOfflineSpinMicroseconds = 500;

}  // namespace

bool CoreTookNoJob(int32_t core) {
  if (core <= 0 || core >= 64 * kCoreBitWords) return false;
  return (gCoresWithoutJob[core / 64].load(std::memory_order_relaxed) >> (core % 64) & 1) != 0;
}

void FinishCoreBlock(AudioChannelNode* list) {
  ProcessAudioBlock(list, nullptr, nullptr, &gDiskWorker, 0);
  gMixCountdown.store(-1);
  if (gRenderDoneEvent != nullptr) EventSet(gRenderDoneEvent);
}

int32_t PostCoreJobs(WorkerNode* cores, int32_t count, AudioChannelNode* list) {
  return PostJobs(cores, count, list, false);
}

void DispatchCoreJobs(AudioChannelNode* list) {
  PostJobs(gAsioCores, gAsioCores != nullptr ? gAsioSettings.coresInUse : 0, list, false);
}

void DispatchWinCoreJobs(AudioChannelNode* list) {
  PostJobs(gWinAudioCores, gWinAudioCores != nullptr ? gWinAudioSettings.coresInUse : 0, list, true);
}

bool WaitCoreJobs(uint32_t milliseconds) {
  return gRenderDoneEvent == nullptr || EventWait(gRenderDoneEvent, milliseconds) == WaitResult::Signaled;
}

bool FollowCoreBlock(bool* late, bool draining, AudioChannelNode* list, void (*dispatch)(AudioChannelNode* list)) {
  if (draining) {
    *late = true;
    return true;
  }
  const bool wasLate = *late;
  *late = !WaitCoreJobs(kCoreWaitMilliseconds);
  if (!*late && !wasLate) dispatch(list);
  return !*late;
}

OSErr WaitCoreJobsOffline(WorkerNode* cores, int32_t count) {
  // A render's block usually finishes within its mixing time: spinning
  // first saves the wake-up. The countdown is looked at before the event,
  // so that the event's lock is not taken while the cores still mix.
  SpinUntil([] { return gMixCountdown.load(std::memory_order_acquire) < 0 && BlockDone(0); },
            kOfflineSpinMicroseconds);
  while (!BlockDone(kOfflineLookMilliseconds)) {
    if (BlockLost(cores, count)) return kMsgTooSlowForPlayback;
  }
  return noErr;
}

void DelayCoreForTest(int32_t core) {
  if (core <= 0 || gCoreTestHooks.lateCore.load(std::memory_order_relaxed) != core) return;
  const int32_t delay = gCoreTestHooks.lateMilliseconds.load(std::memory_order_relaxed);
  if (delay > 0) TimeSleepMilliseconds(uint32_t(delay));
}
