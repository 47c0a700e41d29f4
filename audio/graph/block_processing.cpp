// One device block of a driver's node list. The builders placed every
// producer ahead of the nodes that read it, so one walk in list order
// renders the graph. Track nodes read their stream buffers one sub-block per
// block and ask for the buffer they just left to be refilled (the disk
// worker walks their regions and fills it; a render's thread fills it at
// once); busses and outputs mix what was routed into them. Nothing here
// allocates, and the only wait is a bounded one for the disk worker while
// nodes relocate.
#include "audio/graph/block_processing.h"

#include <sched.h>

#include "audio/audio_time.h"
#include "audio/graph/automation_playback.h"
#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/graph/core_dispatch.h"
#include "audio/streams/disk_streaming.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/fader_stage.h"
#include "audio/devices/latency_alignment.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/node_profile.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/track_render.h"
#include "audio/graph/worker_threads.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_procedures.h"
#include "model/current_state.h"
#include "model/fader_law.h"
#include "platform/status.h"
#include "platform/time.h"

std::atomic<uint8_t> gEngineStateFlags{0};
std::atomic<int32_t> gRestartPending{kRestartNone};
std::atomic<uint32_t> gRestartCores{0};
std::atomic<double> gAudioClockTicks{0.0};
std::atomic<double> gAudioBlockTicks{0.0};

namespace {

// A relocation waits for the halves it asked for, since the nodes read
// them at once. A worker that stopped must not hang the device thread: the
// wait ends after as long as a driver waits for its mixing cores, and the
// nodes whose half did not arrive stop playback with error 47.
constexpr uint64_t kRelocationWaitMicroseconds = 1000000;
// The user interface waits at most this long (platform ticks) for the
// engine to take a relocation: a device that stopped calling back must not
// freeze it.
constexpr uint32_t kRestartWaitTicks = 120;
constexpr uint32_t kRestartRefreshTicks = 16;

// Nodes are timed while the user's switch is on; a heading still due from
// the last stop does not turn the timing on.
bool ProfilingOn() { return (gProfileOn.load(std::memory_order_relaxed) & kProfileSwitch) != 0; }

bool IsTrackNode(const AudioChannelNode* node) { return node->section != 0 && !IsBusOrOutputNode(node); }

bool Finished(const AudioChannelNode* node) { return node->finished.load(std::memory_order_relaxed) != 0; }

// A finished node still runs while any member of its multi-output group is
// alive.
bool GroupFinished(const AudioChannelNode* node) {
  if (!Finished(node)) return false;
  for (const AudioChannelNode* linked : node->linkedNodes) {
    if (linked == nullptr) break;
    if (!Finished(linked)) return false;
  }
  return true;
}

// A node plays regions also once its reader has passed the end of its
// table (the walk let go of its region): a jump back gives it material
// again.
bool PlaysRegions(const AudioChannelNode* node) {
  // The disk worker's walk sets them while the node plays.
  return __atomic_load_n(&node->hasRegions, __ATOMIC_RELAXED) != 0 ||
         (node->regionTable != 0 && __atomic_load_n(&node->currentRegion, __ATOMIC_RELAXED) == nullptr);
}

bool Relocatable(const AudioChannelNode* node) { return IsTrackNode(node) && PlaysRegions(node) && !Finished(node); }

bool HalfReady(const AudioChannelNode* node, int32_t half) {
  return node->fills.walkPending[half].load(std::memory_order_acquire) == 0 &&
         node->fills.completed[half].load(std::memory_order_acquire) >=
             node->fills.requested[half].load(std::memory_order_acquire);
}

// Asks for the half the node just left to be filled again. On the disk
// worker the walk only posts; the end of the material shows when the node
// reaches the half that found it (EndsAtBegunHalf). 1 when the walk ran
// here and the node ended.
int32_t RefillHalf(AudioChannelNode* node, int32_t half, WorkerNode* serviceWorker) {
  if (!WalksOnDiskWorker()) return FetchStream(node, half, serviceWorker);
  PostHalfWalk(node, half);
  return 0;
}

// The half the node begins was filled by a walk that found the material
// ended: the node ends here, as a fill on this thread would have ended it
// when it asked for the half after it.
bool EndsAtBegunHalf(AudioChannelNode* node) {
  if (!WalksOnDiskWorker() || node->fills.ended[node->streamHalf].load(std::memory_order_relaxed) == 0) return false;
  EndNodeStream(node);
  return true;
}

// Where the node's next block starts in its material. While a block
// renders, the device plays the previous one, whose place is the node's
// position: the block being rendered lies one block further on (down, for
// a node that plays backwards), and one more for a node that has already
// rendered it.
int64_t NextBlockPosition(const AudioChannelNode* node, bool rendered) {
  const int64_t ahead = (rendered ? 2 : 1) * int64_t(node->framesPerBlock);
  return ChannelPositionWithOffset(node) + (node->backward != 0 ? -ahead : ahead);
}

// The first step of a relocation: the node is pointed at the start of the
// half it reads next, and that half is asked for from the node's new place
// (the stream re-seeks there once). The node fades back in over the seam.
// A fill that ran out of request records is asked for again after the
// disk worker drained its ring, which gives the records back, and goes on
// where it stopped, for as long as each try gets further; the drains
// count against the relocation's one bound on waiting, from `start`.
void RelocateNode(AudioChannelNode* node, bool rendered, uint64_t start) {
  const int32_t half = 1 - node->streamHalf;
  // A subsection block moved meanwhile: the re-seek below lands on its new
  // place.
  TakeSubsectionPlacement(node);
  node->playPosition = NextBlockPosition(node, rendered);
  RelocateAutomation(node);
  __atomic_store_n(&node->fadeState, uint8_t(kFadeIn1), __ATOMIC_RELAXED);
  node->failureCount = 0;
  node->reseekPosition = node->playPosition;
  node->reseekPending.store(1, std::memory_order_release);
  RelocateSynthEvents(node);
  if (WalksOnDiskWorker()) {
    // The disk worker walks from the new place; the end of the material,
    // if the walk finds it there, is taken once the half has arrived.
    node->readFailed.store(0);
    PostHalfWalk(node, half);
  } else {
    for (int64_t reached = -1;;) {
      node->readFailed.store(0);
      // Nothing to play at the new place: the node has ended.
      if (FetchStream(node, half, nullptr) != 0) return;
      if (node->readFailed.load() == 0) break;
      const int64_t now = node->partialFill.halfPlus1 != 0 ? node->partialFill.bytes : 0;
      if (now <= reached) break;
      reached = now;
      while (DiskRingBusy() && TimeRealMicroseconds() - start < kRelocationWaitMicroseconds) sched_yield();
    }
  }
  // The next block reads the half's first sub-block (the walk steps the
  // pointer before it reads), and its n sub-blocks before the next switch.
  node->streamHalf = half;
  node->subBlockCountdown = int16_t(node->subBlocksPerBuffer + 2);
  node->subBlockRead = static_cast<uint8_t*>(node->streamBuffers[half]) - node->subBlockStep;
}

// The last step, once the half the node reads next has arrived: it is
// turned round for a node that plays backwards, and the other half is
// asked for, from where the first one ends. Material that ends within the
// first half still plays: the node ends at the refill after it, as at any
// other end of its material. A half that did not arrive in time stops
// playback as a late refill does.
void FinishRelocation(AudioChannelNode* node) {
  const int32_t half = node->streamHalf;
  if (node->readFailed.load() != 0 || !HalfReady(node, half)) {
    PostEngineError(kMsgTooSlowForPlayback);
    return;
  }
  // Nothing to play at the new place: the node has ended.
  if (EndsAtBegunHalf(node)) return;
  if (TurnsFilledHalves(node)) {
    ReverseFrames(node->streamBuffers[half], node->halfFrames, node->channels, node->sampleBits);
  }
  const int16_t countdown = node->subBlockCountdown;
  if (RefillHalf(node, 1 - half, nullptr) != 0 && node->readerStatus == noErr) {
    node->finished.store(0);
    node->skipThisBlock = 0;
    node->subBlockCountdown = countdown;
  }
}

// A node that had run out, whose track's loop was switched meanwhile,
// comes back as a relocation brings a node to a new place: from where the
// song stands, in the table cut for the loop. A table with nothing there
// ends it again at once. Its first half is waited for as a relocation
// waits, on the thread that renders it.
void ReviveNode(AudioChannelNode* node) {
  if (node->revivePending.exchange(0, std::memory_order_acquire) == 0) return;
  if (!Finished(node) || !IsTrackNode(node) || !PlaysRegions(node) || node->backward != 0) return;
  const uint64_t start = TimeRealMicroseconds();
  while (HalfWalksPending(node) && TimeRealMicroseconds() - start < kRelocationWaitMicroseconds) sched_yield();
  node->finished.store(0);
  node->skipThisBlock = 0;
  node->readFailed.store(0);
  RelocateNode(node, false, start);
  if (Finished(node)) return;
  while (!HalfReady(node, node->streamHalf) && TimeRealMicroseconds() - start < kRelocationWaitMicroseconds) {
    sched_yield();
  }
  FinishRelocation(node);
}

// The relocation owed to this core, taken by exactly one call. A call that
// renders every node (core -1) relocates the nodes of every core. Every
// node first asks for the half it reads next, one bounded wait lets them
// all arrive, then each asks for its other half. The halves' buffer
// services run on the disk worker after their reads, never on the block's
// service worker: that may be the very thread that waits here. True when
// `current`, the node whose switch of halves took the relocation, was
// relocated.
bool RelocateCoreNodes(AudioChannelNode* first, AudioChannelNode* current, int32_t core) {
  uint32_t taken;
  if (core < 0) {
    taken = gRestartCores.exchange(0);
  } else {
    if (core >= 32) return false;
    const uint32_t bit = 1u << core;
    taken = gRestartCores.fetch_and(~bit) & bit;
  }
  if (taken == 0) return false;
  const auto relocates = [core](const AudioChannelNode* node) {
    return Relocatable(node) && (core < 0 || node->core == core);
  };
  // The nodes ahead of `current` in the list have rendered this block.
  bool rendered = true;
  bool relocatedCurrent = false;
  const uint64_t start = TimeRealMicroseconds();
  // A walk still under way on the disk worker owns the node's reader: it
  // would take the relocation's re-seek for the half it fills.
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (core >= 0 && node->core != core) continue;
    while (HalfWalksPending(node) && TimeRealMicroseconds() - start < kRelocationWaitMicroseconds) sched_yield();
  }
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (node == current) rendered = false;
    if (!relocates(node)) continue;
    relocatedCurrent = relocatedCurrent || node == current;
    RelocateNode(node, rendered, start);
  }
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (!relocates(node)) continue;
    while (!HalfReady(node, node->streamHalf) && TimeRealMicroseconds() - start < kRelocationWaitMicroseconds) {
      sched_yield();
    }
  }
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (relocates(node)) FinishRelocation(node);
  }
  if (gRestartCores.load() == 0) gRestartPending.store(kRestartNone);
  return relocatedCurrent;
}

bool InsideFillRange(const AudioChannelNode* node) {
  const int64_t position = ChannelPositionWithOffset(node);
  return position >= node->relocationStart.load(std::memory_order_relaxed) &&
         position < node->relocationEnd.load(std::memory_order_relaxed);
}

void FinishLeavingFillRange(AudioChannelNode* first) {
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (Relocatable(node) && InsideFillRange(node)) return;
  }
  int32_t leaving = kRestartLeavingFill;
  gRestartPending.compare_exchange_strong(leaving, kRestartNone);
}

// The stream found nothing more to read, and ended the node. The half the
// node has just begun still holds material: it is played to its end, and
// the node ends at the next refill, when the half it then begins is empty.
bool PlaysOutLastHalf(AudioChannelNode* node) {
  if (node->conversion.halfHasData[node->streamHalf] == 0) return false;
  node->finished.store(0);
  node->skipThisBlock = 0;
  return true;
}

// A track node's block. False when the node renders nothing this block.
bool RenderTrackNode(AudioChannelNode* node, AudioChannelNode* first, WorkerNode* serviceWorker, int32_t core,
                     int32_t restart, int32_t driverHalf, int64_t* times, bool deferRouting) {
  if (PlaysInstrumentAlone(node)) {
    // Its own audio is silence; it sounds when its rack gave a block.
    void* own = node->subBlockRead;
    void* result =
        RenderTrackChannel(node, own, node->renderBuffers[driverHalf], node->framesPerBlock, kUnityGain, driverHalf);
    MixToOutputs(node, result, driverHalf, result != own, PassedOnChannels(node, own, result), deferRouting);
    return true;
  }
  int32_t c = node->subBlockCountdown;
  const int32_t n = node->subBlocksPerBuffer;
  if (c == 1) {
    if (node->readFailed.load() != 0) {
      PostEngineError(kMsgTooSlowForPlayback);
      return false;
    }
    const int32_t left = node->streamHalf;
    node->streamHalf = 1 - left;
    bool relocated = false;
    if (restart != kRestartNone && core <= int32_t(gMixCoreCount)) {
      relocated = RelocateCoreNodes(first, node, core);
      if (ProfilingOn()) ProfileNode(node, times, kProfileStart);
    }
    if (relocated) {
      // Both halves come from the new place: the node reads the first one
      // from this block on.
      if (Finished(node)) return false;
      c = node->subBlockCountdown;
    } else {
      if (EndsAtBegunHalf(node)) return false;
      if (RefillHalf(node, left, serviceWorker) != 0 && !PlaysOutLastHalf(node)) return false;
      // The countdown then runs n, n - 1, ..., 2, 1 again: every one of the
      // buffer's n sub-blocks is read before the next switch.
      c = n + 1;
    }
  } else {
    if (restart == kRestartLeavingFill) FinishLeavingFillRange(first);
    if (node->readFailed.load() != 0) {
      ++node->failureCount;
      // A retry still has time to arrive while more than 4 blocks of the
      // buffer remain; after that the failure stands until countdown 1.
      // A walk still under way on the disk worker is not asked for twice.
      const int32_t other = 1 - node->streamHalf;
      if (c - 1 > 4 && node->fills.walkPending[other].load(std::memory_order_acquire) == 0) {
        node->readFailed.store(0);
        RefillHalf(node, other, serviceWorker);
      }
    }
  }
  // The half the sub-block lies in: the other buffer from its first
  // sub-block on, although the node counts it as its half only one block
  // later, when it asks for the one it left.
  int32_t readHalf = node->streamHalf;
  if (c - 1 == 1) {
    readHalf = 1 - node->streamHalf;
    if (!HalfReady(node, readHalf)) {
      node->readFailed.store(1);
    } else if (TurnsFilledHalves(node)) {
      // A backward fill lays the material out in file order: the half is
      // turned round once, now that its reads and conversion are done.
      ReverseFrames(node->streamBuffers[readHalf], node->halfFrames, node->channels, node->sampleBits);
    }
    node->subBlockRead = static_cast<uint8_t*>(node->streamBuffers[readHalf]);
  } else {
    node->subBlockRead += node->subBlockStep;
  }
  node->subBlockCountdown = int16_t(c - 1);
  SilencePastSubsectionEnd(node, node->subBlockRead);
  // A half that has not arrived plays as silence (the miss stops playback
  // at the switch after it); its rack still runs, so a tail rings on.
  const bool arrived = HalfReady(node, readHalf) || node->silentSubBlock == nullptr;
  void* own = arrived ? static_cast<void*>(node->subBlockRead) : node->silentSubBlock;
  void* result =
      RenderTrackChannel(node, own, node->renderBuffers[driverHalf], node->framesPerBlock, kUnityGain, readHalf);
  // The rack's output sounds whether or not the half held material: a
  // tail rings on over silence.
  bool hasSignal = (arrived && node->conversion.halfHasData[readHalf] != 0) || result != own;
  const void* aligned = DelayNodeBlock(node, result, node->renderBuffers[driverHalf], node->framesPerBlock, &hasSignal);
  MixToOutputs(node, aligned, driverHalf, hasSignal, PassedOnChannels(node, own, result), deferRouting);
  return true;
}

// Holding nodes wait for the pre-roll of plug-in latency; once it is over
// they step back one sub-block, which they did not play while holding.
// False while the node still holds.
bool ReleaseHold(AudioChannelNode* node, int32_t driverHalf) {
  if (gPreRollHold.load() != 0) {
    if (node->internalTrack != 0) return true;
    node->halfHasSignal[1 - driverHalf] = 0;
    return false;
  }
  node->hold = 0;
  node->latencyCountdown = 0;
  node->latencyReload = 0;
  if (node->internalTrack == 0) {
    node->subBlockRead -= node->subBlockStep;
    node->subBlockCountdown = int16_t(node->subBlockCountdown + 2);
  }
  return true;
}

}  // namespace

bool IsBusOrOutputNode(const AudioChannelNode* node) {
  return node->busNumberPlus1 != 0 || node->outputNumberPlus1 != 0;
}

void ProcessAudioBlock(AudioChannelNode* first, AudioNodeSink sink, void* sinkData, WorkerNode* serviceWorker,
                       int32_t core) {
  if (first == nullptr) return;
  AudioDriverOps* driver = first->driver;
  const int32_t restart = gRestartPending.load();
  // Bus mixing reads the countdown to decide whether cores share the
  // block: with none in flight it reads 0 for this block.
  const int32_t savedCountdown = gMixCountdown.load();
  if (savedCountdown < 0) gMixCountdown.store(0);

  const bool stopping = (gEngineStateFlags.load() & kEngineStopping) != 0;
  if (core <= 0 || stopping) {
    for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
      if (stopping) {
        node->finished.store(1);
        node->peakLeft.store(0);
        node->peakRight.store(0);
      }
      if (core <= 0) node->skipThisBlock = node->finished.load();
    }
  }
  if (core <= 0 && gTrackActivityOn.load() != 0 && gPlayChainStart.load() != nullptr) ResetChainActivity();
  if (sink != nullptr && driver != nullptr && core <= 0) {
    for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
      if (node->skipThisBlock == 0) sink(node, driver->sinkHalf, sinkData);
    }
    driver->sinkHalf ^= 1;
  }

  const int32_t driverHalf = driver != nullptr ? driver->bufferHalf : 0;
  // With cores sharing the block, a core's stages keep their bus sums and
  // the final pass (core 0) does them all in list order; it also renders
  // the nodes of a core that took no job, as that core would have.
  const bool sharedBlock = gMixCoreCount != 0 && core >= 0;
  const bool finalPass = sharedBlock && core == 0;
  const bool profiling = ProfilingOn();
  // Under strict timing a node's time starts where the node timed just
  // before it ended, when nothing but the walk's own checks ran between
  // them: one counter read per node instead of two.
  int64_t times[4] = {};
  bool timeRunsOn = false;
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (finalPass) {
      RouteDeferredOutputs(node, driverHalf);
      timeRunsOn = false;
    }
    const bool onBehalf = finalPass && node->core != 0 && CoreTookNoJob(node->core);
    const bool rendersHere = core < 0 || node->core == core || onBehalf;
    if (rendersHere && !stopping && node->revivePending.load(std::memory_order_relaxed) != 0) ReviveNode(node);
    if (GroupFinished(node)) continue;
    if (!rendersHere) continue;
    if (node->hold != 0 && !ReleaseHold(node, driverHalf)) continue;
    if (profiling && !timeRunsOn) ProfileNode(node, times, kProfileStart);
    timeRunsOn = false;
    if (IsBusOrOutputNode(node)) {
      if (node->master != 0) {
        MixMasterBus(node, first, driverHalf);
      } else {
        ProcessBusNode(node, driverHalf);
      }
    } else if (!RenderTrackNode(node, first, serviceWorker, onBehalf ? node->core : core, restart, driverHalf, times,
                                sharedBlock && !finalPass)) {
      continue;
    }
    // A live edit that the node cannot follow from here stops the song.
    node->started.store(1, std::memory_order_relaxed);
    if (profiling && gEngineError.load() == 0) {
      ProfileNode(node, times, kProfileEnd);
      timeRunsOn = true;
    }
  }

  if (savedCountdown < 0) gMixCountdown.store(savedCountdown);
  if (core <= 0) {
    AdvanceAudioClock(first, gAudioClockTicks.load());
    if (driver != nullptr) driver->bufferHalf ^= 1;
  }
}

void AdvanceAudioClock(AudioChannelNode* first, double clock) {
  if (gTrackActivityOn.load() == 0 || gPlayChainStart.load() == nullptr || first != gClockNode) return;
  gAudioClockTicks.store(clock + gAudioBlockTicks.load());
  AdvanceSubsectionClocks(first->framesPerBlock);
}

void RequestTrackNodeRestart() {
  uint32_t cores = 0;
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    const AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr || !IsTrackNode(node) || Finished(node)) continue;
    if (node->core < 32) cores |= 1u << node->core;
  }
  if (cores == 0) return;
  gRestartCores.fetch_or(cores);
  gRestartPending.store(kRestartRequested);
  const uint32_t start = TbTicks();
  uint32_t lastRefresh = start;
  while (!TransportRequestHas(kTransportPlay | kTransportStop) && gRestartPending.load() != kRestartNone) {
    const uint32_t now = TbTicks();
    if (now - start > kRestartWaitTicks) break;
    if (now - lastRefresh >= kRestartRefreshTicks) {
      lastRefresh = now;
      RunPlayProcedure(false);
    }
    TimeSleepMilliseconds(1);
  }
}

