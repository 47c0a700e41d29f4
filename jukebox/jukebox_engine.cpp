// The jukebox's run of the audio engine. Player 0's samples are held in
// memory: the node reads them through a channel record of its own whose
// region table holds one in-memory region over the rest of the item, so the
// engine's own reader, rate conversion, fader and sends play it as any
// track's audio.
#include "jukebox/jukebox_engine.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/input_capture.h"
#include "audio/devices/latency_preroll.h"
#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/graph_builders.h"
#include "audio/graph/worker_threads.h"
#include "audio/streams/region_stream.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/position_record.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "platform/status.h"

JukeboxRecord gJukebox = {};
AudioChannelNode* gJukeboxNode = nullptr;

namespace {

constexpr int32_t kJukeboxStartTick = 1;
constexpr int32_t kJukeboxPrerollBlocks = 2;
constexpr uint16_t kJukeboxRegionFlags = kRegionLast | kRegionEndMarker | kRegionInMemory;

// What the last start made for player 0: the channel record the node
// reads, its one-region table, and, for a resumed item, the copy of the
// samples still to play (the region's memory block begins where it reads).
struct JukeboxEngineSource {
  Handle channel;
  Handle regions;
  Handle resumedSamples;
};
JukeboxEngineSource gJukeboxSource = {};

void DisposeAndClear(Handle* handle) {
  if (*handle != 0) TbHandleDispose(*handle);
  *handle = 0;
}

// The channel record and region table over the player's samples from its
// resume offset on.
OSErr MakeJukeboxSource(const JukeboxPlayer& player) {
  ReleaseJukeboxEngineSource();
  const int32_t bytesPerFrame = JukeboxPlayerFrameBytes(player);
  const int32_t offset = std::clamp(player.resumeOffset, 0, player.dataBytes);
  const int32_t bytes = player.resumeOffset > 0 ? std::clamp(player.resumeBytes, 0, player.dataBytes - offset)
                                                : player.dataBytes;
  if (bytes <= 0) return kErrParam;
  Handle samples = player.memoryData;
  if (offset > 0) {
    const auto* all = static_cast<const uint8_t*>(TbHandleDeref(player.memoryData));
    if (all == nullptr) return kErrParam;
    if (const OSErr status = TbHandleFromBytes(all + offset, &gJukeboxSource.resumedSamples, bytes);
        status != noErr)
      return status;
    samples = gJukeboxSource.resumedSamples;
  }
  gJukeboxSource.regions = TbHandleNewZeroed(kRegionSize);
  gJukeboxSource.channel = TbHandleNewZeroed(kAudioDataSize);
  if (gJukeboxSource.regions == 0 || gJukeboxSource.channel == 0) {
    ReleaseJukeboxEngineSource();
    return kErrMemFull;
  }
  auto* region = static_cast<AudioRegion*>(TbHandleDeref(gJukeboxSource.regions));
  region->flags = kJukeboxRegionFlags;
  region->bits = uint8_t(player.format.bits);
  region->bytesPerFrame = uint8_t(bytesPerFrame);
  region->sampleRate = player.sampleRate;
  region->channels = player.format.channels;
  region->byteOffset = uint32_t(player.dataStart + offset);
  region->byteLength = uint32_t(bytes);
  region->length = uint64_t(uint32_t(bytes)) / uint64_t(bytesPerFrame);
  region->step = 1;
  region->memoryBlock = samples;
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gJukeboxSource.channel));
  std::memcpy(&channel->format, &player.format, sizeof channel->format);
  channel->sampleRate = player.sampleRate;
  channel->regions = gJukeboxSource.regions;
  return noErr;
}

AudioDriverOps* JukeboxOutputDriver(int32_t outputIndex) {
  const OutputChannel* output = outputIndex >= 0 ? GetOutputRecord(outputIndex) : nullptr;
  return output != nullptr ? FindOutputDriver(output->slotType[0]) : nullptr;
}

// The node's part of the start: its stream, levels and first halves.
OSErr StartJukeboxNode(JukeboxRecord* jukebox, AudioDriverOps* driver, AudioChannelNode* node) {
  SetNodeFormat(node, driver, jukebox->outputPort);
  node->outputPair = jukebox->outputPort;
  node->stageFlags = kStageFader;
  node->channelData = static_cast<AudioChannelData*>(TbHandleLock(gJukeboxSource.channel));
  SetNodeDestination(node, int16_t(jukebox->outputIndex), kEngineModePlay);
  BuildSendList(node, jukebox->outputIndex);
  const PositionRecord start{kJukeboxStartTick, 0, 0.0f};
  OSErr status =
      InitNodeStream(&start, node, driver, kEngineModeJukebox, kJukeboxStartTick, kJukeboxStartTick, false);
  if (status != noErr) return status;
  gPrerollCount.store(kJukeboxPrerollBlocks);
  status = PrimeNodeRack(node);
  if (status == noErr) PrerollNodeRack(node, node->framesPerBlock);
  node->failureCount = 0;
  node->readFailed.store(0);
  return noErr;
}

}  // namespace

void ReleaseJukeboxEngineSource() {
  if (gJukeboxSource.channel != 0) TbHandleUnlock(gJukeboxSource.channel);
  DisposeAndClear(&gJukeboxSource.resumedSamples);
  DisposeAndClear(&gJukeboxSource.regions);
  DisposeAndClear(&gJukeboxSource.channel);
}

int32_t JukeboxPlayerFrameBytes(const JukeboxPlayer& player) {
  return std::max(1, (player.format.bits + 7) / 8 * player.format.channels);
}

int64_t JukeboxPlayerFrames(const JukeboxPlayer& player) {
  return player.dataBytes / JukeboxPlayerFrameBytes(player);
}

bool JukeboxOwnsEngine() {
  return gJukeboxNode != nullptr && gEngineRunning.load() != 0 && gEngineMode.load() == kEngineStateJukebox &&
         gClockNode.load() == gJukeboxNode;
}

int32_t FindJukeboxOutputChannel(JukeboxRecord* jukebox) {
  jukebox->outputIndex =
      FindMatchingOutput(jukebox->outputDeviceType, jukebox->outputPort, jukebox->outputChannel, 0, false, false);
  return jukebox->outputIndex;
}

double GetJukeboxOutputRate() {
  if (gJukeboxNode != nullptr && gJukeboxNode->driver != nullptr) return gJukeboxNode->driver->sampleRate;
  const AudioDriverOps* driver = JukeboxOutputDriver(gJukebox.outputIndex);
  return driver != nullptr ? driver->sampleRate : 0.0;
}

OSErr StartJukeboxEngine(JukeboxRecord* jukebox) {
  if (gEngineRunning.load() != 0) {
    StopAudioEngine(kStopRelease, false);
    if (gEngineRunning.load() != 0) return kErrEngineStopFailed;
  }
  const JukeboxPlayer& player = jukebox->players[0];
  if (player.state == kJukeboxPlayerIdle || player.memoryData == 0) return kErrParam;
  // A jukebox whose output was never chosen plays on the program's default
  // device, its first port.
  if (jukebox->outputDeviceType == 0) {
    jukebox->outputDeviceType = uint8_t(gAudioDeviceType);
    jukebox->outputPort = 0;
    jukebox->outputChannel = 0;
  }
  AudioDriverOps* driver = JukeboxOutputDriver(FindJukeboxOutputChannel(jukebox));
  const OSErr pending = driver == nullptr || driver->GetOutputPairCount() == 0 ? kMsgAudioDeviceMissing : noErr;

  gClockNode = nullptr;
  gJukeboxNode = nullptr;
  gTrackNodeCount = 0;
  gEngineError.store(0);
  for (AudioDriverOps* d = gActiveAudioDrivers; d != nullptr; d = d->next) d->nodeList = nullptr;
  const PositionRecord start{kJukeboxStartTick, 0, 0.0f};
  gEngineRun = {start, start, 0, kEngineModeJukebox, nullptr, nullptr, gCurrentSectionHandle, 0, 0, 0};
  gEngineRunning.store(1);
  StartDiskWorker();
  if (pending != noErr) return pending;

  OSErr status = BuildOutputNodes(nullptr, kEngineModeJukebox, &gEngineRun.firstDriver);
  if (status != noErr) return status;
  AudioChannelNode* node = AllocChannelNode();
  if (node == nullptr) return ChannelNodeAllocError();
  ++gTrackNodeCount;
  gJukeboxNode = node;
  node->outputIndex = int16_t(jukebox->outputIndex);
  if (status = PrepareDriverForNode(driver, node); status != noErr) return status;
  if (status = MakeJukeboxSource(player); status != noErr) return status;
  if (status = StartJukeboxNode(jukebox, driver, node); status != noErr) return status;

  // Ahead of the busses it feeds, and the clock of the run.
  node->next = driver->nodeList;
  driver->nodeList = node;
  gClockNode = node;
  gEngineSampleRate.store(driver->sampleRate);
  gMsPerFrame = driver->sampleRate > 0.0f ? 1000.0 / driver->sampleRate : 0.0;
  status = EnsureScratchBuffers(2, 2, 1, 0);
  if (status == noErr) status = ArmAudioInputs(nullptr);
  if (status != noErr) return status;
  gPositionOffset64.store(0);
  gEngineMode.store(kEngineStateJukebox);
  for (AudioDriverOps* d = gActiveAudioDrivers; d != nullptr; d = d->next) {
    if ((d->flags & kDriverHasOutputs) != 0 && d->nodeList != nullptr && d->PrepareNodeList != nullptr)
      status = d->PrepareNodeList(d->nodeList);
  }
  return status == noErr ? StartActiveDrivers() : status;
}
