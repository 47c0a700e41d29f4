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
#include "audio/streams/decoded_streams.h"
#include "audio/streams/region_stream.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/media_decoder.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/ogg_adapter.h"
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
constexpr int16_t kNativeFloatBits = 32;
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

// A streamed item's decoder, opened afresh for each run (so that a run
// from the item's start begins there), placed at the resume offset, and
// handed to the node, whose stream set-up attaches it.
OSErr OpenJukeboxStream(JukeboxPlayer* player, int32_t offset, AudioChannelNode* node) {
  DecodedStream& stream = player->stream;
  CloseJukeboxStream(player);
  OSErr status = kErrParam;
  switch (player->state) {
    case kJukeboxPlayerFlacStream:
      status = OpenFlacForStream(&stream, true);
      node->decoded.decode = DecodeFlacBlock;
      break;
    case kJukeboxPlayerOggStream:
      status = OpenOggStream(&stream);
      node->decoded.decode = FillOggStreamBuffer;
      break;
    case kJukeboxPlayerMovieDecode:
    case kJukeboxPlayerMediaStream:
      status = OpenMediaFoundationReader(&stream, nullptr, kMediaReaderKeep | kMediaReaderFormat);
      node->decoded.decode = FillMediaFoundationBuffer;
      break;
    default: break;
  }
  if (status != noErr) return status;
  node->decoded.stream = &stream;
  const double outputRate = node->driver != nullptr ? node->driver->sampleRate : 0.0;
  const int64_t frames = offset / JukeboxPlayerFrameBytes(*player);
  stream.seekFrames =
      outputRate > 0 && stream.sampleRate > 0 ? int64_t(double(frames) * outputRate / stream.sampleRate) : frames;
  return noErr;
}

// A movie's sound comes from the movie services already as the engine's
// samples at the output's rate: the node's source is said to be native
// floats at that rate (which sizes its halves for either engine), nothing
// of it is read from a file, and the node's stream set-up starts the
// extraction at the resume offset.
void HandMovieSoundToNode(JukeboxPlayer* player, double outputRate, AudioChannelNode* node) {
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gJukeboxSource.channel));
  channel->format.code = kSample23lf;
  channel->format.bits = kNativeFloatBits;
  channel->format.rateFixed = FixedPointRate(outputRate);
  channel->sampleRate = float(outputRate);
  auto* region = static_cast<AudioRegion*>(TbHandleDeref(gJukeboxSource.regions));
  region->flags = kRegionLast | kRegionEndMarker | kRegionGap;
  region->memoryBlock = 0;
  const int32_t offset = std::clamp(player->resumeOffset, 0, player->dataBytes);
  player->sound.savedTime = uint32_t(offset / JukeboxPlayerFrameBytes(*player));
  player->sound.savedRate = int32_t(player->sampleRate);
  node->movieAudio.record = &player->sound;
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
  if (offset > 0 && !JukeboxPlayerStreams(player.state)) {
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
  // A streamed item's samples come from its decoder in the stream's own
  // layout.
  if (JukeboxPlayerStreams(player.state) && player.state != kJukeboxPlayerMovieStream)
    channel->format.code = DecodedStreamSourceCode(player.stream);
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

bool JukeboxPlayerStreams(int32_t state) {
  return state == kJukeboxPlayerOggStream || state == kJukeboxPlayerMovieDecode || state == kJukeboxPlayerMovieStream ||
         state == kJukeboxPlayerFlacStream || state == kJukeboxPlayerMediaStream;
}

void CloseJukeboxStream(JukeboxPlayer* player) {
  switch (player->state) {
    case kJukeboxPlayerFlacStream: CloseFlacStream(&player->stream); break;
    case kJukeboxPlayerOggStream: CloseOggStream(&player->stream); break;
    case kJukeboxPlayerMovieDecode:
    case kJukeboxPlayerMediaStream: CloseMediaFoundationReader(&player->stream); break;
    default: break;
  }
}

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
  JukeboxPlayer& player = jukebox->players[0];
  if (player.state == kJukeboxPlayerIdle || (player.memoryData == 0 && !JukeboxPlayerStreams(player.state)))
    return kErrParam;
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
  if (player.state == kJukeboxPlayerMovieStream) {
    HandMovieSoundToNode(&player, driver->sampleRate, node);
  } else if (JukeboxPlayerStreams(player.state)) {
    node->driver = driver;
    const int32_t offset = player.resumeOffset > 0 ? std::clamp(player.resumeOffset, 0, player.dataBytes) : 0;
    if (status = OpenJukeboxStream(&player, offset, node); status != noErr) return status;
  }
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
