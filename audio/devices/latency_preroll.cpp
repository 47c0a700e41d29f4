// Plug-in latency pre-roll. A node whose rack delays its signal by L frames
// starts L frames early: before the first audible block the nodes with the
// most latency still to make up render alone, one block ahead per call,
// while the others wait, so that everything meets at the first audible
// block. Two priming passes before that start every rack from a defined
// state.
#include "audio/devices/latency_preroll.h"

#include <algorithm>

#include "audio/audio_time.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/track_render.h"
#include "midi/clock/transport_state.h"
#include "model/fader_law.h"

std::atomic<int32_t> gPrerollCount{0};
std::atomic<uint8_t> gPreRollHold{0};
std::atomic<uint8_t> gPrimingPass{0};

namespace {

// The playing track nodes of the run that a priming pass takes.
template <typename Visit>
OSErr ForEachPlayingTrack(bool skipFinished, Visit visit) {
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    // The metronome's node has no section of its own and is primed too: its
    // first click falls on the run's first sample.
    if (node == nullptr || node->driver == nullptr || IsBusOrOutputNode(node)) continue;
    if (node->section == 0 && node->internalTrack == 0) continue;
    if (skipFinished && node->finished.load() != 0) continue;
    const OSErr status = visit(node);
    if (status != noErr) return status;
  }
  return noErr;
}

int64_t RemainingBlocks(const AudioChannelNode* node, int32_t frames) {
  return BlocksForFrames(int64_t(node->pluginLatency) - node->latencyDone, frames).blocks;
}

// The rack renders once on its current input, into the half a block
// shifted by its latency falls in.
void RenderRackInto(AudioChannelNode* node, int32_t half) {
  SilencePastSubsectionEnd(node, node->subBlockRead);
  void* result = RenderTrackChannel(node, node->subBlockRead, node->renderBuffers[0], node->framesPerBlock,
                                    kUnityGain, 0);
  // A node sounds when its rack gave a block, and a streamed node when its
  // half held material too.
  const bool hasSignal =
      result != node->subBlockRead || (!PlaysInstrumentAlone(node) && node->conversion.halfHasData[0] != 0);
  MixToOutputs(node, result, half, hasSignal, PassedOnChannels(node, node->subBlockRead, result));
}

// One pass over the output nodes of gTrackNodes, or over the bus nodes,
// into the half the pass's track nodes rendered into.
void PrerollNodeList(AudioChannelNode* const* nodes, int32_t count, bool outputs, int32_t passHalf,
                     int32_t* lastValue) {
  auto taken = [outputs](const AudioChannelNode* node) {
    return node != nullptr && node->driver != nullptr && (!outputs || node->outputNumberPlus1 != 0);
  };
  int64_t needed = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (taken(nodes[i])) needed = std::max(needed, RemainingBlocks(nodes[i], nodes[i]->framesPerBlock));
  }
  for (int32_t i = 0; i < count; ++i) {
    AudioChannelNode* node = nodes[i];
    if (!taken(node) || node->hold != 0) continue;
    node->skipThisBlock = node->finished.load();
    const int32_t driverHalf = node->driver->bufferHalf;
    *lastValue = PrerollNodeLatency(1, node, needed, node->framesPerBlock);
    node->driver->bufferHalf = driverHalf;
    ProcessBusNode(node, passHalf);
    if (!outputs) node->latencyRemainder = 0;
  }
}

}  // namespace

int32_t PrerollAudioNodes(AudioChannelNode* first, int32_t frames) {
  const int32_t count = gPrerollCount.load();
  if (count > 0) {
    gPrerollCount.store(count - 1);
    gPrimingPass.store(1);
    int32_t pass = 0;
    if (count == 1) {
      PrerollAllNodes();
      pass = 1;
    } else {
      const OSErr status = PrimeAllNodes();
      if (status != noErr) {
        gPrimingPass.store(0);
        PostEngineError(status);
        return 0;
      }
    }
    int32_t last = 0;
    PrerollOutputs(pass, 1, &last);
    gPrimingPass.store(0);
    return 0;
  }

  int64_t needed = 0;
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    needed = std::max(needed, RemainingBlocks(node, frames));
  }
  int32_t result = 1;
  for (AudioChannelNode* node = first; node != nullptr; node = node->next) {
    if (node->master == 0) {
      if (IsBusOrOutputNode(node)) continue;
      // An input plays what arrives now: it never holds the others up.
      if (node->inputRecord != nullptr) node->pluginLatency = 0;
      result = PrerollNodeLatency(result, node, needed, frames);
    } else if (result == 1) {
      MixMasterBus(node, first, 0);
      MixMasterBus(node, first, 1);
      node->latencyDone += frames;
    }
  }
  if (gTrackActivityOn.load() != 0) ResetChainActivity();
  return result;
}

int32_t PrerollNodeLatency(int32_t result, AudioChannelNode* node, int64_t blocksNeeded, int32_t frames) {
  const int32_t latency = node->pluginLatency;
  if (latency <= 0 || node->latencyDone >= latency) return result;
  // The nodes with the largest latency start first.
  if (BlocksForFrames(latency, frames).blocks < blocksNeeded) return result;
  if (node->driver != nullptr) node->driver->bufferHalf = int32_t(blocksNeeded & 1);
  node->latencyDone += frames;
  // Rendered alone, and without moving the engine position.
  AudioChannelNode* const clock = gClockNode.exchange(nullptr);
  AudioChannelNode* const next = node->next;
  node->next = nullptr;
  ProcessAudioBlock(node, nullptr, nullptr, nullptr, -1);
  node->next = next;
  gClockNode.store(clock);
  return node->latencyDone < latency ? 0 : result;
}

int32_t PrerollOvershoot(const AudioChannelNode* node) {
  const int32_t latency = node->pluginLatency;
  const int32_t frames = node->framesPerBlock;
  if (latency <= 0 || frames <= 0 || node->inputRecord != nullptr || IsBusOrOutputNode(node)) return 0;
  return int32_t(BlocksForFrames(latency, frames).blocks * frames - latency);
}

OSErr PrimeAllNodes() {
  const OSErr status = ForEachPlayingTrack(true, [](AudioChannelNode* node) {
    node->driver->bufferHalf = 0;
    node->driver->sinkHalf = 0;
    return PrimeNodeRack(node);
  });
  if (status != noErr) return status;
  AdvanceAudioClock(gClockNode, gAudioClockTicks.load());
  return noErr;
}

OSErr PrimeNodeRack(AudioChannelNode* node) {
  // The priming pass renders the buffer's first sub-block and the second
  // pass the next one: they are the run's first two blocks, which the
  // sink takes while the first normal blocks render. A node that holds
  // renders nothing yet and starts from the first sub-block once the hold
  // ends.
  auto* start = static_cast<uint8_t*>(node->streamBuffers[0]);
  uint8_t* const next = start != nullptr ? start + node->subBlockStep : nullptr;
  if (node->pluginLatency != 0) node->latencyDone = 0;
  if (node->hold != 0) {
    // The metronome's track renders on while the others hold.
    node->subBlockRead = node->internalTrack != 0 ? next : start;
    return noErr;
  }
  node->subBlockRead = start;
  RenderRackInto(node, LatencyHalf(node, 0));
  node->subBlockRead = next;
  return noErr;
}

void PrerollAllNodes() {
  if (gTrackActivityOn.load() != 0) ResetChainActivity();
  ForEachPlayingTrack(false, [](AudioChannelNode* node) {
    PrerollNodeRack(node, node->framesPerBlock);
    return noErr;
  });
  AdvanceAudioClock(gClockNode, gAudioClockTicks.load());
}

void PrerollNodeRack(AudioChannelNode* node, int32_t frames) {
  if (node->finished.load() != 0 || (node->hold != 0 && node->internalTrack == 0)) return;
  RenderRackInto(node, LatencyHalf(node, frames));
}

int32_t PrerollOutputs(int32_t firstPass, int32_t count, int32_t* lastValue) {
  int32_t last = 1;
  const double blockTicks = gAudioBlockTicks.load();
  gAudioClockTicks.store(gAudioClockTicks.load() - blockTicks * count);
  for (int32_t pass = 0; pass < count; ++pass) {
    gAudioClockTicks.store(gAudioClockTicks.load() + blockTicks);
    // Every sink, a render's or a device's, takes the primed halves in
    // turn, two blocks behind: the priming passes fill the first half, then
    // the other, and the busses process the half the tracks just filled.
    // The driver's half stays put until the first normal block, so it
    // cannot tell the passes apart.
    const int32_t half = (firstPass + pass) & 1;
    PrerollNodeList(gTrackNodes, gTrackNodeCount, true, half, &last);
    PrerollNodeList(gChannelNodes, kChannelNodeCount, false, half, &last);
  }
  if (lastValue != nullptr) *lastValue = last;
  return firstPass + count;
}
