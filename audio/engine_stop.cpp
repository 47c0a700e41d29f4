// The end of a run: the nodes are drained (streams, plug-ins, workers), the
// drivers stopped, and only then are the nodes released, so that no block
// ever renders a freed buffer. Every wait is bounded in platform ticks from
// the latest stop stamp.
#include <sched.h>

#include <cstring>

#include "audio/devices/audio_drivers.h"
#include "audio/audio_time.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/devices/input_capture.h"
#include "audio/graph/node_profile.h"
#include "audio/graph/output_vibrato.h"
#include "audio/graph/engine_graph.h"
#include "audio/streams/disk_streaming.h"
#include "audio/engine_start.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/stream_positions.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/track_render.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/audio_positions.h"
#include "core/user_feedback.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/section_stack.h"
#include "model/track_outputs_audio.h"
#include "plugins/plugin_chain.h"
#include "platform/memory.h"
#include "platform/time.h"

namespace {

constexpr uint32_t kTicksPerSecond = 60;
constexpr uint32_t kDrainSeconds = 8;
constexpr uint32_t kClapStopSeconds = 2;
constexpr uint32_t kRecordPassTicks = 30;
constexpr uint32_t kAutomationWaitTicks = 2 * kTicksPerSecond;
constexpr int32_t kRecordPassDefaultFrames = 1024;
// Bit 7 of the transport request, which a stop for an edit sets: a pause
// becomes a full stop, so that the edit finds no node holding its track.
constexpr uint32_t kTransportStopAll = kTransportFromParent;

// The latest stop stamp; every drain wait counts from it.
uint32_t gStopStamp = 0;

bool SecondsSinceStamp(uint32_t seconds) { return TbTicks() - gStopStamp >= seconds * kTicksPerSecond; }

// Polls until done() holds or the time from the stamp runs out; yields the
// thread between looks.
template <typename Done>
void WaitBounded(uint32_t seconds, Done done) {
  while (!done() && !SecondsSinceStamp(seconds)) TimeSleepMilliseconds(1);
}

// Runs the CLAP pass over every node; true when a node still answers -1.
bool ClapPassWaits(int32_t pass, ClapPassContext* context) {
  bool waits = false;
  context->mode = pass;
  for (int32_t i = 0; i < gTrackNodeCount; ++i)
    if (gTrackNodes[i] != nullptr && ClapNodePass(gTrackNodes[i], context) < 0) waits = true;
  return waits;
}

// The CLAP instances are taken through their stop passes: the first process
// call awaited, then every active instance asked to stop and counted down.
void StopClapInstances() {
  ClapPassContext context{};
  gStopStamp = TbTicks();
  WaitBounded(kClapStopSeconds, [&] { return !ClapPassWaits(kClapPassAwaitProcessing, &context); });
  if (ClapPassWaits(kClapPassAwaitProcessing, &context)) {
    ClapPassWaits(kClapPassNeverProcessed, &context);
    return;
  }
  ClapPassWaits(kClapPassRequestStop, &context);
  // That pass counted the instances asked to stop; each deactivation counts
  // one down.
  WaitBounded(kClapStopSeconds, [&] {
    ClapPassWaits(kClapPassDeactivate, &context);
    sched_yield();
    return context.counter == 0;
  });
  if (context.counter != 0) {
    ClapPassWaits(kClapPassStopNow, &context);
    ClapPassWaits(kClapPassDeactivate, &context);
  }
}

// The pair emptied, its buffers kept for the next start.
void KeepBufferPair(void* (&pair)[2]) {
  for (void*& buffer : pair) {
    KeepEngineBuffer(buffer);
    buffer = nullptr;
  }
}

void ForgetSideChainSource(const AudioChannelNode* source) {
  auto forget = [source](AudioChannelNode* node) {
    if (node == nullptr) return;
    for (AudioChannelNode*& entry : node->sideChainSources)
      if (entry == source) entry = nullptr;
  };
  for (int32_t i = 0; i < kTrackNodeLimit; ++i) forget(gTrackNodes[i]);
  for (AudioChannelNode* bus : gChannelNodes) forget(bus);
}

// The run's pending error, once: 106 only when the current section asks
// for it; any other ends playback with its message.
void ReportEngineError() {
  const OSErr error = gEngineError.load();
  if (error == noErr) return;
  // Dropped unless the current section asks for it.
  if (error == kMsgReWireNotFound && (gCurrentSection == nullptr || gCurrentSection->hasRecordTrack == 0)) {
    gEngineError.store(0);
    return;
  }
  gPlaying = 0;
  // Under strict timing the report names the slow plug-ins instead.
  if (error == kMsgPluginsTooSlow && (gProfileOn.load() & kProfileSwitch) != 0) {
    ShowProfileReport();
  } else {
    ReportError(error);
  }
  gEngineError.store(0);
}

void ReleaseNodeStreams(int32_t mode, bool profile) {
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr) continue;
    if (node->section != 0) {
      SelectNodeTrack(node);
      if (Handle data = GetTrackAudioHandle(); data != 0)
        ReleaseTrackStream(node, static_cast<AudioChannelData*>(TbHandleDeref(data)), kStopRelease);
    } else if (node->outputNumberPlus1 != 0) {
      if (AudioChannelData* data = OutputAudioData(GetOutputRecord(node->outputNumberPlus1 - 1)))
        ReleaseTrackStream(node, data, mode);
    }
    ReleaseChannelNode(node, mode, profile);
  }
}

}  // namespace

void DrainChannelNodes(int32_t mode, bool stopStreams, bool quick) {
  gStopStamp = TbTicks();
  gTrackActivityOn.store(0);
  const int32_t engineMode = gEngineMode.load();
  if (stopStreams && engineMode != kEngineStateReleased && engineMode != kEngineStateOtherRun && mode != kStopPause)
    StopAllStreams();
  if (!quick) {
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      AudioChannelNode* node = gTrackNodes[i];
      if (node != nullptr && node->inputRecord == nullptr && node->busNumberPlus1 == 0 && mode == kStopPause)
        StopNodeStream(node, true);
    }
  }
  if (mode != kStopPause) {
    if (gOfflineRenderActive.load() == 0) {
      StopClapInstances();
    } else {
      // A render processes on this thread: its instances stop here at once.
      ClapPassContext context{};
      ClapPassWaits(kClapPassStopNow, &context);
      ClapPassWaits(kClapPassDeactivate, &context);
    }
  }
  DrainAllWorkers();
  gStopStamp = TbTicks();
  WaitBounded(kDrainSeconds, [] {
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      AudioChannelNode* node = gTrackNodes[i];
      if (node == nullptr || NodeSurvivesPause(node)) continue;
      node->finished.store(1);
      // Its last blocks may still walk the send list, reading it whole.
      __atomic_store_n(&node->sends[0].destination, uint8_t(0), __ATOMIC_RELAXED);
      if (node->inputRecord != nullptr) node->hasRegions = 0;
    }
    return !DiskRingBusy();
  });
}

namespace {

// The run's marks on the playing section come off with the run.
void UnmarkPlayingSection() {
  if (gEngineRun.markedSection == 0) return;
  if (auto* section = static_cast<Section*>(TbHandleDeref(gEngineRun.markedSection))) {
    section->playFlags = uint8_t((section->playFlags & ~kSectionPlaysAudio) |
                                 (gEngineRun.savedPlayFlags & kSectionPlaysAudio));
    section->audioEngineByte = gEngineRun.savedAudioEngineByte;
  }
  gEngineRun.markedSection = 0;
}

}  // namespace

// The engine's state after a stop is the stop mode itself.
static_assert(kStopRelease == kEngineStateReleased && kStopPause == kEngineStatePaused);

void StopAudioEngine(int32_t mode, bool quick) {
  if (TransportRequestHas(kTransportStopAll)) mode = kStopRelease;
  const int32_t savedTrack = GetCurrentTrackIndex();
  PushCurrentSection();
  DrainChannelNodes(mode, true, quick);
  gEngineMode.store(mode);
  gEngineRunning.store(mode == kStopPause ? 1 : 0);
  for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
    if (driver->nodeList != nullptr) driver->StopDevice(mode);
  // A block under way while the drain looked may have asked for a refill
  // (or its service) after it. With the devices stopped no more come: the
  // nodes' buffers, which the next start takes again, are let go once the
  // workers have run what was asked.
  DrainAllWorkers();
  WaitBounded(kDrainSeconds, [] { return !DiskRingBusy(); });
  gBlockTicks.store(0);
  if ((gProfileOn.load() & kProfileSwitch) != 0) gProfileOn.fetch_or(kProfileHeadingDue);
  RestoreProcessPriority();

  const bool report = ProfileReportDue();
  ReleaseNodeStreams(mode, report);
  PopCurrentSection();
  ReleaseBusNodes(mode, report);
  if (mode != kStopPause) {
    for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
      driver->nodeList = nullptr;
    if (gEngineRun.driver != nullptr) gEngineRun.driver->nodeList = nullptr;
    gClockNode = nullptr;
    ReleaseSubsectionClocks();
    UnmarkPlayingSection();
  }
  ReportEngineError();
  if (mode != kStopPause) FreeScratchBuffers(-1);
  gEngineStateFlags.fetch_and(uint8_t(~kEngineStopping));
  SetCurrentTrackIndex(savedTrack);
}

void ReleaseChannelNode(AudioChannelNode* node, int32_t mode, bool profile) {
  const int32_t profileLines = profile ? kProfileReportLines : kProfileDebugLines;
  // The next run aligns its nodes on the racks' latency from the start.
  node->alignment.Release();
  if (mode == kStopPause && NodeSurvivesPause(node)) {
    node->readFailed.store(0);
    node->subBlocksPerBuffer = 0;
    node->currentEvent = nullptr;
    ProfileNode(node, nullptr, profileLines);
    return;
  }
  node->finished.store(1);
  node->skipThisBlock = 1;
  node->peakLeft.store(0);
  node->peakRight.store(0);
  node->halfHasSignal[0] = node->halfHasSignal[1] = 0;
  ForgetSideChainSource(node);
  FreeNodeVibratoTable(node);
  // The lines name the rack's plug-ins: given while the rack is there.
  ProfileNode(node, nullptr, profileLines);
  ReleaseNodeRack(node);
  AttachInputRecord(nullptr, node, nullptr);
  KeepBufferPair(node->recordBuffers);
  KeepEngineBuffer(node->preFaderCopy);
  node->preFaderCopy = nullptr;
  node->destination = nullptr;
  FreeNodeStreamBuffers(node);
  DropPlaybackCopy(node);
  KeepBufferPair(node->outputBuffers);
  // The render side skips automation while the flag is held; the list is
  // let go once it is free, or once a device thread that hangs holding it
  // has had its time.
  int32_t free = 0;
  const uint32_t stamp = TbTicks();
  while (!node->automationBusy.compare_exchange_weak(free, 1) && TbTicks() - stamp < kAutomationWaitTicks) {
    free = 0;
    sched_yield();
  }
  node->automationList = 0;
  ReleaseAutomationCopy(node);
  node->currentEvent = nullptr;
  node->automationBusy.store(0);
  ReleaseNodeReader(node, true);
  node->section = 0;
  node->busNumberPlus1 = 0;
  if (node->readerStatus < 0) {
    ReportError(node->readerStatus);
    node->readerStatus = noErr;
  }
}

void ReleaseBusNodes(int32_t mode, bool profile) {
  if (mode == kStopPause) {
    for (AudioChannelNode* node : gChannelNodes)
      if (node != nullptr) ProfileNode(node, nullptr, profile ? kProfileReportLines : kProfileDebugLines);
    return;
  }
  for (int32_t d = 0; d < kChannelNodeCount; ++d) {
    AudioChannelNode* node = gChannelNodes[d];
    if (node == nullptr) continue;
    ReleaseChannelNode(node, mode, profile);
    if (AudioChannelData* data = OutputAudioData(GetOutputRecord(gMainOutputCount + d));
        data != nullptr && ChannelDataNode(data) == node)
      SetChannelDataNode(data, nullptr);
    delete node;
    gChannelNodes[d] = nullptr;
  }
}

void FreeChannelNodes() {
  for (AudioChannelNode*& node : gTrackNodes) {
    if (node == nullptr) continue;
    ReleaseChannelNode(node, kStopRelease, false);
    delete node;
    node = nullptr;
  }
  gTrackNodeCount = 0;
  FreeKeptEngineBuffers();
}

void ForgetSectionInAudioNodes(Handle section) {
  // The buffers kept for the next start are the last run's: they go with
  // the section it played (its song closing, or the section deleted), not
  // with a copy an undo step lets go of.
  if (section == gEngineRun.section) FreeKeptEngineBuffers();
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr) continue;
    if (node->section == section) node->section = 0;
    if (node->parentSection == section) node->parentSection = 0;
  }
}

void FinishRecordPass() {
  int32_t blockFrames = kRecordPassDefaultFrames;
  for (AudioChannelNode* bus : gChannelNodes) {
    if (bus == nullptr) continue;
    bus->finished.store(1);
    bus->skipThisBlock = 1;
    bus->peakLeft.store(0);
    bus->peakRight.store(0);
    bus->halfHasSignal[0] = bus->halfHasSignal[1] = 0;
    blockFrames = bus->framesPerBlock;
  }
  const int64_t from = gPositionOffset64.load();
  const uint32_t stamp = TbTicks();
  while (gPositionOffset64.load() - from <= blockFrames && TbTicks() - stamp < kRecordPassTicks)
    TimeSleepMilliseconds(1);
  for (AudioChannelNode* bus : gChannelNodes)
    if (bus != nullptr) ReleaseChannelNode(bus, kStopRelease, false);
}

OSErr RestartChannelNode(AudioChannelNode* node, int32_t mode, int64_t position) {
  if (node->driver == nullptr || node->section == 0) return kErrParam;
  ConductorState walk{};
  const float rate = float(node->rate);
  const PositionRecord start{SamplesToClocks(&walk, EngineTempoSection(), position, rate), position, rate};
  // Only this node stops: the rest of the song plays on, with its sends.
  // Its reads still in the disk ring land before its buffers go.
  node->finished.store(1);
  gStopStamp = TbTicks();
  WaitBounded(kDrainSeconds, [] { return !DiskRingBusy(); });
  // Its output halves are stereo at the engine's sample size, whatever the
  // stream's frame size: the device's blocks under way go out silent.
  const size_t outputBytes = size_t(node->framesPerBlock) * 2 * size_t(node->sampleBits / 8);
  for (void* buffer : node->outputBuffers)
    if (buffer != nullptr) std::memset(buffer, 0, outputBytes);
  SetDriverSubBlocks(0x10000);
  SetDriverSubBlocks(0);
  // The stream is set up afresh with buffers of its own: the drained node's
  // are let go first.
  FreeNodeStreamBuffers(node);
  const OSErr status = InitNodeStream(&start, node, node->driver, mode, start.tick, node->endTick, false);
  if (status == noErr) {
    // The next block reads the first sub-block of buffer 0 (the walk steps
    // the pointer before it reads), and the buffer's n sub-blocks are read
    // before the switch, as after any other switch: the half keeps its size.
    node->streamHalf = 0;
    node->subBlockCountdown = int16_t(node->subBlocksPerBuffer + 2);
    node->subBlockRead = static_cast<uint8_t*>(node->streamBuffers[0]) - node->subBlockStep;
  }
  gPositionOffset64.store(0);
  return status;
}
