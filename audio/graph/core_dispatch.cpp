// Multi-core mixing dispatch. A block falls into shares, one per mixing
// core's nodes; whoever runs a job (a woken core, or an offline render's
// own thread while it waits) takes shares one at a time until none is
// left, so a core that wakes late costs nothing but its wake-up. The
// countdown counts the shares not yet finished. The dispatcher takes one
// share off the count for each core that refused the job, with the same
// rule the cores follow: whoever brings the count to 0 finishes the block.
// So a full ring costs a share's work, moved to the final pass, and never
// the block.
#include "audio/graph/core_dispatch.h"

#include <sched.h>

#include <algorithm>

#include "audio/devices/asio_driver.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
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

// When the first woken core began a share of the block in flight (0: none
// did) and when its final pass ended, in nanoseconds: an offline render
// learns from them what a core's wake-up takes.
std::atomic<uint64_t> gFirstCoreShareAt{0};
std::atomic<uint64_t> gBlockFinishedAt{0};

// What a core's wake-up is taken to cost until a render has measured one:
// a sleeping thread's wake-up on an idle machine, with room to spare.
constexpr int64_t kAssumedWakeNanoseconds = 20000;
// Each measurement moves the estimates this part of the way to it: one
// block held up by the machine moves them little.
constexpr double kMeasureWeight = 0.25;
// A block's work is taken as at most this many times the estimate: a block
// whose thread the machine took away for a while measured the machine, not
// the song, and would wake cores for blocks that do not need them.
constexpr double kMostWorkOverEstimate = 2.0;

// A render's first blocks are mixed alone, so that one slow first block
// (the caches still cold) does not stand for the song's work.
constexpr int32_t kFirstBlocksAlone = 4;

// An offline render's sharing, on the render thread alone: when the block
// in flight was posted and what posting it took the render thread, how
// many cores the next block may wake at most, the blocks decided, the
// blocks since a block was last shared and since one was last mixed
// alone, the node-frames of the block last decided, and what the last
// blocks measured: the mixing per node-frame on one thread (0 before the
// first) and a core's wake-up.
struct OfflineSharing {
  uint64_t postedAt = 0;
  uint64_t postNanoseconds = 0;
  int32_t wakeLimit = 0;
  int64_t blocks = 0;
  int32_t blocksAlone = 0;
  int32_t blocksShared = 0;
  int64_t nodeFrames = 0;
  double nanosecondsPerNodeFrame = 0.0;
  double wakeNanoseconds = double(kAssumedWakeNanoseconds);
};
OfflineSharing gOfflineSharing;

// Moves an estimate towards a measurement; the first measurement is taken
// as it is.
void MoveEstimate(double* estimate, double measured) {
  *estimate = *estimate <= 0.0 ? measured : *estimate + (measured - *estimate) * kMeasureWeight;
}

// The block in flight: its node list, and the shares nobody has taken
// yet, first and last in one word (low and high half) so that a share is
// taken from either end by one exchange. The list is stored before the
// shares are opened (release): a taker that saw them open sees it.
std::atomic<AudioChannelNode*> gShareList{nullptr};
std::atomic<uint64_t> gOpenShares{0};

constexpr uint64_t OpenShares(uint32_t first, uint32_t last) { return uint64_t(last) << 32 | first; }

// Takes the lowest share nobody took (1-based) for the caller, or with
// `last` the highest; 0 when none is left.
int32_t TakeShare(bool last = false) {
  uint64_t open = gOpenShares.load(std::memory_order_acquire);
  for (;;) {
    const auto first = uint32_t(open);
    const auto end = uint32_t(open >> 32);
    if (first == 0 || first > end) return 0;
    const uint64_t rest = last ? OpenShares(first, end - 1) : OpenShares(first + 1, end);
    if (gOpenShares.compare_exchange_weak(open, rest, std::memory_order_acq_rel, std::memory_order_acquire))
      return int32_t(last ? end : first);
  }
}

// One share: the nodes of that core number. The one who finishes the
// last share runs the final pass.
void RenderShare(int32_t share, WorkerNode* serviceWorker) {
  AudioChannelNode* list = gShareList.load(std::memory_order_relaxed);
  DelayCoreForTest(share);
  // The render thread passes no worker: only a woken core's start tells
  // how long its wake-up took.
  if (serviceWorker != nullptr) {
    uint64_t none = 0;
    gFirstCoreShareAt.compare_exchange_strong(none, TimePerformanceNanoseconds(), std::memory_order_relaxed);
  }
  ProcessAudioBlock(list, nullptr, nullptr, serviceWorker, share);
  if (gMixCountdown.fetch_sub(1) == 1) FinishCoreBlock(list);
}

// A core that refused the job leaves a share to the final pass (the
// highest nobody took); the last one out ends the block.
void TakeShareOffBlock(AudioChannelNode* list) {
  const int32_t share = TakeShare(true);
  if (share == 0) return;  // the cores that took the job took every share
  MarkCoreWithoutJob(share);
  if (gMixCountdown.fetch_sub(1) == 1) FinishCoreBlock(list);
}

// The block length the cores were started with, else the driver's.
int32_t BlockFramesOf(const WorkerNode* cores, int32_t count, const AudioChannelNode* list) {
  const int32_t frames = count > 0 ? cores[0].blockFrames.load() : 0;
  if (frames != 0) return frames;
  const AudioDriverOps* driver = list->driver;
  return driver != nullptr && driver->GetBlockFrames != nullptr ? driver->GetBlockFrames() : list->framesPerBlock;
}

// Whether the core takes no job of this block before any is posted: it
// has no ring (its thread ended), or a test says its ring is full.
bool RefusesJob(const WorkerNode* core, int32_t number, bool stopAtRingless) {
  if (stopAtRingless && core->ring.load(std::memory_order_acquire) == nullptr) return true;
  if (gCoreTestHooks.fullRingCore.load(std::memory_order_relaxed) != number) return false;
  if ((core->flags.load() & kWorkerFullRingNotAnError) == 0) PostEngineError(kMsgRingBufferFull);
  return true;
}

// The dispatch of both drivers and of the render: `count` shares, the
// first `wake` cores woken for them. With `stopAtRingless` the cores from
// the first one without a ring on take no job (the Windows audio driver's
// array holds nodes it has not started). The shares of the cores known to
// refuse go to the final pass before the others may take any, so that
// which shares those are does not depend on how soon the others wake.
int32_t PostJobs(WorkerNode* cores, int32_t count, int32_t wake, AudioChannelNode* list, bool stopAtRingless) {
  if (list == nullptr) return 0;
  ClearCoresWithoutJob();
  // Nodes numbered for cores beyond those in use fall to the final pass.
  for (int32_t core = count + 1; core <= int32_t(gMixCoreCount); ++core) MarkCoreWithoutJob(core);
  if (gRenderDoneEvent != nullptr) EventReset(gRenderDoneEvent);
  // The block's place moves on before any core renders, as it does before
  // a single worker's block: nodes that read the song position (loops,
  // automation) then render the same frames however the block is shared.
  if (list == gClockNode) AdvancePositionOffset(list, BlockFramesOf(cores, count, list));
  int32_t refusing = 0;
  bool ringless = false;
  for (int32_t index = 0; index < wake; ++index) {
    ringless = ringless || (stopAtRingless && cores[index].ring.load(std::memory_order_acquire) == nullptr);
    if (ringless || RefusesJob(&cores[index], index + 1, false)) ++refusing;
  }
  gFirstCoreShareAt.store(0, std::memory_order_relaxed);
  const int32_t open = std::max(count - refusing, 0);
  for (int32_t share = open + 1; share <= count; ++share) MarkCoreWithoutJob(share);
  gMixCountdown.store(open);
  if (open == 0) {
    FinishCoreBlock(list);
    return 0;
  }
  gShareList.store(list, std::memory_order_relaxed);
  gOpenShares.store(OpenShares(1, uint32_t(open)), std::memory_order_release);
  int32_t posted = 0;
  ringless = false;
  for (int32_t index = 0; index < wake; ++index) {
    WorkerNode* core = &cores[index];
    ringless = ringless || (stopAtRingless && core->ring.load(std::memory_order_acquire) == nullptr);
    if (ringless || gCoreTestHooks.fullRingCore.load(std::memory_order_relaxed) == index + 1) continue;
    // A job the core has not begun yet takes this block's shares when it
    // does: a core kept from running (a busy machine) is not sent a job
    // per block until its ring is full.
    if (core->renderJobPending.exchange(true)) {
      ++posted;
    } else if (PostWorkerCommand(list, kWorkerRenderBlock, core) == noErr) {
      ++posted;
    } else {
      core->renderJobPending.store(false);
      TakeShareOffBlock(list);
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
constexpr uint32_t kOfflineSpinMicroseconds = 50;

}  // namespace

bool CoreTookNoJob(int32_t core) {
  if (core <= 0 || core >= 64 * kCoreBitWords) return false;
  return (gCoresWithoutJob[core / 64].load(std::memory_order_relaxed) >> (core % 64) & 1) != 0;
}

void FinishCoreBlock(AudioChannelNode* list) {
  ProcessAudioBlock(list, nullptr, nullptr, &gDiskWorker, 0);
  gBlockFinishedAt.store(TimePerformanceNanoseconds(), std::memory_order_relaxed);
  gMixCountdown.store(-1);
  if (gRenderDoneEvent != nullptr) EventSet(gRenderDoneEvent);
}

int32_t PostCoreJobs(WorkerNode* cores, int32_t count, AudioChannelNode* list) {
  return PostJobs(cores, count, count, list, false);
}

void BeginOfflineSharing(int32_t count) {
  gOfflineSharing = OfflineSharing{};
  gOfflineSharing.wakeLimit = count;
}

int32_t CoresWorthWaking(const BlockSharing& block) {
  const int64_t part = kWakesPerPart * std::max<int64_t>(block.wakeNanoseconds, 1);
  // Every woken core and the posting thread each get a part.
  const int64_t worth = block.workNanoseconds / part - 1;
  return int32_t(std::max<int64_t>(std::min<int64_t>({worth, block.cores, block.wakeLimit}), 0));
}

int32_t OfflineCoresToWake(const AudioChannelNode* list, int32_t count) {
  // After blocks mixed alone, one now and then tries a core again, with a
  // wake-up taken as cheaper than when sharing last stopped paying: a
  // moment the machine was busy does not keep the render on one thread.
  // After shared blocks, one now and then is mixed alone: what one thread
  // takes stays measured as the song and the machine change.
  constexpr int32_t kBlocksBeforeRetry = 64;
  int64_t frames = 0;
  for (const AudioChannelNode* node = list; node != nullptr; node = node->next) {
    if (node->finished.load(std::memory_order_relaxed) == 0) frames += node->framesPerBlock;
  }
  OfflineSharing& sharing = gOfflineSharing;
  sharing.nodeFrames = frames;
  if (gCoreTestHooks.shareEveryBlock.load(std::memory_order_relaxed)) return count;
  if (++sharing.blocks <= kFirstBlocksAlone) return 0;
  if (++sharing.blocksAlone >= kBlocksBeforeRetry) {
    sharing.blocksAlone = 0;
    sharing.wakeLimit = std::max(sharing.wakeLimit, 1);
    sharing.wakeNanoseconds = std::max(sharing.wakeNanoseconds / 2, double(kAssumedWakeNanoseconds));
  }
  BlockSharing block;
  block.workNanoseconds = int64_t(double(frames) * sharing.nanosecondsPerNodeFrame);
  block.wakeNanoseconds = int64_t(sharing.wakeNanoseconds);
  block.cores = count;
  block.wakeLimit = sharing.wakeLimit;
  const int32_t wake = CoresWorthWaking(block);
  if (wake == 0) return 0;
  sharing.blocksAlone = 0;
  if (++sharing.blocksShared >= kBlocksBeforeRetry) {
    sharing.blocksShared = 0;
    return 0;
  }
  return wake;
}

void NoteBlockMixedAlone(uint64_t nanoseconds) {
  OfflineSharing& sharing = gOfflineSharing;
  if (sharing.nodeFrames <= 0) return;
  double measured = double(nanoseconds) / double(sharing.nodeFrames);
  if (sharing.nanosecondsPerNodeFrame > 0.0)
    measured = std::min(measured, sharing.nanosecondsPerNodeFrame * kMostWorkOverEstimate);
  MoveEstimate(&sharing.nanosecondsPerNodeFrame, measured);
}

int32_t PostCoreJobsOffline(WorkerNode* cores, int32_t count, int32_t wake, AudioChannelNode* list) {
  OfflineSharing& sharing = gOfflineSharing;
  sharing.postedAt = TimePerformanceNanoseconds();
  const int32_t posted = PostJobs(cores, count, std::min(wake, count), list, false);
  sharing.postNanoseconds = TimePerformanceNanoseconds() - sharing.postedAt;
  return posted;
}

void RunCoreJob(WorkerNode* core) {
  // Cleared before any share is taken: a block opened after this is either
  // seen here or posted to the core again.
  core->renderJobPending.exchange(false);
  for (int32_t share; (share = TakeShare()) != 0;) RenderShare(share, core);
}

void DispatchCoreJobs(AudioChannelNode* list) {
  const int32_t count = gAsioCores != nullptr ? gAsioSettings.coresInUse : 0;
  PostJobs(gAsioCores, count, count, list, false);
}

void DispatchWinCoreJobs(AudioChannelNode* list) {
  const int32_t count = gWinAudioCores != nullptr ? gWinAudioSettings.coresInUse : 0;
  PostJobs(gWinAudioCores, count, count, list, true);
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
  const uint64_t waitStart = TimePerformanceNanoseconds();
  // The waiting thread mixes the shares no core has taken yet, with the
  // cores' floating-point mode, so that a share comes out the same
  // whoever mixes it. Its stream services go to the disk worker.
  {
    const uint32_t savedMode = ThreadFlushDenormalsSaving();
    for (int32_t share; (share = TakeShare()) != 0;) RenderShare(share, nullptr);
    ThreadRestoreFloatMode(savedMode);
  }
  // The cores still mixing are close to the end of their shares: a short
  // spin first saves the wake-up. The countdown is looked at before the
  // event, so that the event's lock is not taken while the cores still mix.
  SpinUntil([] { return gMixCountdown.load(std::memory_order_acquire) < 0 && BlockDone(0); },
            kOfflineSpinMicroseconds);
  while (!BlockDone(kOfflineLookMilliseconds)) {
    if (BlockLost(cores, count)) return kMsgTooSlowForPlayback;
  }
  // What the shared block cost the render thread, its posting and its
  // wait, against what mixing it alone would have: where sharing did not
  // pay (the block's work too small for the hand-offs, the cores woken
  // kept from processors by a busy machine, or sharing the memory's
  // bandwidth with them) the next blocks wake half as many, down to none.
  // Else one more, up to all. A block no woken core began took them at
  // least its whole time to wake.
  OfflineSharing& sharing = gOfflineSharing;
  const uint64_t cost = sharing.postNanoseconds + (TimePerformanceNanoseconds() - waitStart);
  const double alone = double(sharing.nodeFrames) * sharing.nanosecondsPerNodeFrame;
  const uint64_t took = gBlockFinishedAt.load(std::memory_order_relaxed) - sharing.postedAt;
  const uint64_t firstCore = gFirstCoreShareAt.load(std::memory_order_relaxed);
  const bool coreBegan = firstCore != 0 && firstCore >= sharing.postedAt;
  MoveEstimate(&sharing.wakeNanoseconds, double(coreBegan ? firstCore - sharing.postedAt : took));
  if (double(cost) >= alone) {
    sharing.wakeLimit /= 2;
  } else {
    sharing.wakeLimit = std::min(sharing.wakeLimit + 1, count);
  }
  return noErr;
}

void DelayCoreForTest(int32_t core) {
  if (core <= 0 || gCoreTestHooks.lateCore.load(std::memory_order_relaxed) != core) return;
  const int32_t delay = gCoreTestHooks.lateMilliseconds.load(std::memory_order_relaxed);
  if (delay > 0) TimeSleepMilliseconds(uint32_t(delay));
}
