// The fader stage and the mixing into destinations, busses and the master.
// Has-signal flags travel with the buffers: the stage that writes a buffer
// sets its flag, the stage that takes it in clears it, so every block
// reaches the device once.
#include "audio/graph/bus_mixing.h"

#include <atomic>
#include <cstring>

#include "audio/graph/automation_playback.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_format.h"
#include "audio/graph/fader_stage.h"
#include "audio/graph/mixer_mailbox.h"
#include "audio/graph/stereo_mix.h"
#include "audio/render/track_render.h"
#include "model/fader_law.h"

namespace {

// The fade state is shared with a relocation (which sets 9) and the
// stream's fill (which moves 11 back to 0, maybe on the disk worker): the
// stage moves a fade-in on to 11 and leaves 11 to the fill. Each move is a
// compare-exchange from the state the stage read, so a relocation that
// came in between is never overwritten.
uint8_t FadeStateOf(const AudioChannelNode* node) { return __atomic_load_n(&node->fadeState, __ATOMIC_RELAXED); }
void SetFadeState(AudioChannelNode* node, uint8_t state) {
  __atomic_store_n(&node->fadeState, state, __ATOMIC_RELAXED);
}
void AdvanceFadeState(AudioChannelNode* node, uint8_t from) {
  __atomic_compare_exchange_n(&node->fadeState, &from, NextFadeState(from), false, __ATOMIC_RELAXED,
                              __ATOMIC_RELAXED);
}
bool FillOwnsFadeState(uint8_t state) { return state == kFadeSteady; }

bool StageAllowed(const AudioChannelNode* node) {
  return (StageFlagsOf(node) & kStageFader) != 0 && FadeStageRuns(FadeStateOf(node));
}

// The bus a send names, when it exists and has buffers; a send to the
// sending bus itself is its own fader, never a mix.
AudioChannelNode* SendBus(const NodeSend& send, const AudioChannelNode* from, int32_t half) {
  const int32_t index = int32_t(SendDestination(send)) - 1;
  if (index < 0 || index >= kChannelNodeCount) return nullptr;
  AudioChannelNode* bus = gChannelNodes[index];
  if (bus == nullptr || bus == from || bus->outputBuffers[half] == nullptr) return nullptr;
  return bus;
}

// The sends of a node up to the first empty slot (or the last one).
template <typename Visit>
void ForEachSend(AudioChannelNode* node, Visit visit) {
  for (const NodeSend& send : node->sends) {
    if (SendDestination(send) == 0) break;
    if (send.leftGain == 0 && send.rightGain == 0) continue;
    visit(send);
  }
}

template <typename Sample>
void MixIntoBus(AudioChannelNode* bus, const Sample* source, int32_t channels, int32_t frames, int32_t half,
                EngineGain<Sample> leftGain, EngineGain<Sample> rightGain) {
  MixStereo(source, static_cast<Sample*>(bus->outputBuffers[half]), frames, &bus->halfHasSignal[half], leftGain,
            rightGain, channels, &bus->mixGuard);
}

// What the float engine multiplies a node's fixed-point gains by: its level
// factor on the +-1.0 scale.
float LevelScale(const AudioChannelNode* node) { return node->gainFactor * kFloatPerGain; }

// The fade state's effect on the block just written, and the next state.
template <typename Sample>
void ApplyFadeState(AudioChannelNode* node, Sample* out, int32_t frames, int32_t half, bool* output) {
  const uint8_t state = FadeStateOf(node);
  if (state == kFadeNone) return;
  if (state == kFadeSilent1 || state == kFadeSilent2 || state == kFadeCut) {
    *output = false;
    node->halfHasSignal[half] = 0;
    if (state == kFadeCut) {
      node->peakLeft.store(0, std::memory_order_relaxed);
      node->peakRight.store(0, std::memory_order_relaxed);
    }
  } else if (*output) {
    FadeBlock(out, frames, state);
  }
  if (!FillOwnsFadeState(state)) AdvanceFadeState(node, state);
}

bool RampPending(const AudioChannelNode* node) {
  const uint8_t state = FadeStateOf(node);
  return state == kFadeLevelRamp || (state == kFadeNone && (node->rampFromLeft != -1 || node->rampFromRight != -1));
}

void ApplyLevelRamp(AudioChannelNode* node, float* out, int32_t frames, bool output) {
  if (output) {
    const int32_t fromLeft = node->rampFromLeft != -1 ? node->rampFromLeft : node->leftGain;
    const int32_t fromRight = node->rampFromRight != -1 ? node->rampFromRight : node->rightGain;
    LevelRampFloat(out, frames, fromLeft, fromRight, node->leftGain, node->rightGain);
  }
  node->rampFromLeft = -1;
  node->rampFromRight = -1;
  SetFadeState(node, kFadeNone);
}

// The float engine ramps to a new level over a block (true when it did);
// the 16-bit engine has jumped to it already.
template <typename Sample>
bool RampLevel(AudioChannelNode* node, Sample* out, int32_t frames, bool output) {
  if constexpr (EngineFormat<Sample>::kRampsLevel) {
    if (!RampPending(node)) return false;
    ApplyLevelRamp(node, out, frames, output);
    return true;
  } else {
    return false;
  }
}

// Starts the block's automation walk. Whether the stage writes its output:
// without automation a node whose gains are both 0 has nothing to write.
bool BeginStage(AudioChannelNode* node, AutomationWalk* walk, bool active, int32_t half) {
  BeginAutomationWalk(walk, node);
  const bool output = walk->automated ? active : active && (node->leftGain != 0 || node->rightGain != 0);
  node->halfHasSignal[half] = output ? 1 : 0;
  return output;
}

// Where a stage's block goes once written: the destination, then the
// sends in their order. A bus takes its contributions in this order only,
// so the sum is the same whichever thread ran the stage.
template <typename Sample>
void Route(AudioChannelNode* node, const NodeRoute& route, int32_t half) {
  using Format = EngineFormat<Sample>;
  const int32_t frames = node->framesPerBlock;
  const auto* out = static_cast<const Sample*>(node->outputBuffers[half]);
  const auto* source = static_cast<const Sample*>(route.source);
  const float level = LevelScale(node);
  AudioChannelNode* destination = node->destination;
  if (route.output != 0 && destination != nullptr && Format::Carries(destination->sampleBits) &&
      destination->outputBuffers[half] != nullptr) {
    MixIntoBus(destination, out, 2, frames, half, Format::kUnity, Format::kUnity);
    node->halfHasSignal[half] = 0;
  }
  if (route.active == 0) return;
  ForEachSend(node, [&](const NodeSend& send) {
    AudioChannelNode* bus = SendBus(send, node, half);
    if (bus == nullptr || !Format::Carries(bus->sampleBits)) return;
    if (send.preFader != 0) {
      MixIntoBus(bus, source, route.channels, frames, half, Format::FromFixed(send.leftGain, level),
                 Format::FromFixed(send.rightGain, level));
    } else if (route.output != 0) {
      MixIntoBus(bus, out, 2, frames, half, Format::FromFixed(send.leftGain, kFloatPerGain),
                 Format::FromFixed(send.rightGain, kFloatPerGain));
    }
  });
}

// A stage's block goes on now, or waits for the final pass of the block.
template <typename Sample>
void HandOnStage(AudioChannelNode* node, const NodeRoute& route, int32_t half, bool deferRouting) {
  if (deferRouting) {
    node->pendingRoute = route;
  } else {
    Route<Sample>(node, route, half);
  }
}

// The node and every member of its group, in the order the stages ran.
template <typename Visit>
void ForEachGroupMember(AudioChannelNode* node, Visit visit) {
  AudioChannelNode* member = node;
  for (int32_t link = 0; member != nullptr;
       member = link < kLinkedNodeCount ? node->linkedNodes[link++] : nullptr) {
    visit(member);
  }
}

}  // namespace

int32_t ContainerBytes(int32_t bits) { return bits <= 16 ? 2 : 4; }

template <typename Sample>
void FaderStage(AudioChannelNode* node, const Sample* source, int32_t half, bool hasSignal, int32_t channels,
                bool deferRouting) {
  using Format = EngineFormat<Sample>;
  TakeNodeMixerValues(node);
  const int32_t frames = node->framesPerBlock;
  auto* out = static_cast<Sample*>(node->outputBuffers[half]);
  const bool active = hasSignal && StageAllowed(node) && out != nullptr;
  if (node->preFaderCopy != nullptr) {
    const size_t bytes = size_t(frames) * size_t(channels) * sizeof(Sample);
    if (active) std::memcpy(node->preFaderCopy, source, bytes);
    else std::memset(node->preFaderCopy, 0, bytes);
  }
  const float level = LevelScale(node);
  AutomationWalk walk;
  bool output = BeginStage(node, &walk, active, half);
  for (int32_t done = 0; done < frames;) {
    const int32_t segment = NextAutomationSegment(&walk, frames - done);
    if (output && node->leftGain == 0 && node->rightGain == 0) {
      if (segment == frames) output = false;
      else std::memset(out + 2 * done, 0, size_t(segment) * 2 * sizeof(Sample));
    } else if (output) {
      FaderSegment(source + done * channels, out + 2 * done, segment, channels,
                   Format::FromFixed(node->leftGain, level), Format::FromFixed(node->rightGain, level));
    }
    AdvanceAutomationWalk(&walk, segment);
    done += segment;
  }
  EndAutomationWalk(&walk);
  node->halfHasSignal[half] = output ? 1 : 0;
  if (!RampLevel(node, out, frames, output)) ApplyFadeState(node, out, frames, half, &output);
  HandOnStage<Sample>(node, NodeRoute{source, channels, uint8_t(active), uint8_t(output), 1}, half, deferRouting);
}
template void FaderStage(AudioChannelNode*, const int16_t*, int32_t, bool, int32_t, bool);
template void FaderStage(AudioChannelNode*, const float*, int32_t, bool, int32_t, bool);

void MixToOutputs(AudioChannelNode* node, const void* source, int32_t half, bool hasSignal, int32_t channels,
                  bool deferRouting) {
  if (node->parentSection != 0) return;  // its group head mixes it
  WithEngineFormat(node->sampleBits, [&](auto format) {
    using Sample = typename decltype(format)::Sample;
    const auto* read = static_cast<const Sample*>(source);
    ForEachGroupMember(node, [&](AudioChannelNode* member) {
      if (member->finished.load(std::memory_order_relaxed) != 0) return;
      const int32_t memberChannels = member == node ? channels : member->channels;
      FaderStage(member, read, half, hasSignal, memberChannels, deferRouting);
      read += size_t(member->framesPerBlock) * size_t(memberChannels);
    });
  });
}

void RouteDeferredOutputs(AudioChannelNode* node, int32_t half) {
  if (node->parentSection != 0) return;  // routed with its group head
  WithEngineFormat(node->sampleBits, [&](auto format) {
    using Sample = typename decltype(format)::Sample;
    ForEachGroupMember(node, [&](AudioChannelNode* member) {
      NodeRoute& route = member->pendingRoute;
      if (route.pending == 0) return;
      route.pending = 0;
      Route<Sample>(member, route, half);
    });
  });
}

void SendToBusses(const void* source, AudioChannelNode* node, bool post, bool hasSignal, int32_t half) {
  if (!hasSignal || !StageAllowed(node)) return;
  const int32_t frames = node->framesPerBlock;
  ForEachSend(node, [&](const NodeSend& send) {
    if ((send.preFader == 0) != post) return;
    AudioChannelNode* bus = SendBus(send, node, half);
    if (bus == nullptr) return;
    WithEngineFormat(bus->sampleBits, [&](auto format) {
      using Format = decltype(format);
      MixIntoBus(bus, static_cast<const typename Format::Sample*>(source), 2, frames, half,
                 Format::FromFixed(send.leftGain, kFloatPerGain), Format::FromFixed(send.rightGain, kFloatPerGain));
    });
  });
}

namespace {

// Every output node and aux bus passes on its block through its own
// fader; the master's volume is in the gains of what reaches it instead.
bool AppliesOwnFader(const AudioChannelNode* node) {
  return node->outputNumberPlus1 != 0 || (node->busNumberPlus1 != 0 && node->master == 0);
}

// The node's own fader gains over its finished stereo block, in place.
void ApplyOwnFader(AudioChannelNode* node, void* out, int32_t frames) {
  WithEngineFormat(node->sampleBits, [&](auto format) {
    using Format = decltype(format);
    auto* block = static_cast<typename Format::Sample*>(out);
    const float level = LevelScale(node);
    FaderSegment(block, block, frames, 2, Format::FromFixed(node->leftGain, level),
                 Format::FromFixed(node->rightGain, level));
  });
}

void RaisePeak(std::atomic<int32_t>* peak, int32_t value) {
  if (value > peak->load(std::memory_order_relaxed)) peak->store(value, std::memory_order_relaxed);
}

}  // namespace

void ProcessBusNode(AudioChannelNode* node, int32_t half) {
  TakeNodeMixerValues(node);
  void* out = node->outputBuffers[half];
  const int32_t frames = node->framesPerBlock;
  const bool outputNode = node->outputNumberPlus1 != 0;
  const bool ownFader = AppliesOwnFader(node);
  AdvanceAutomationOnly(node);
  if (node->rack != nullptr && out != nullptr) {
    if (outputNode) SendToBusses(out, node, false, node->halfHasSignal[half] != 0, half);
    if (node->latencyRemainder > 0) {
      node->latencyCountdown = node->latencyRemainder;
      node->latencyRemainder = 0;
    }
    if (node->halfHasSignal[half] == 0 && __atomic_load_n(&node->rack->outputChannels, __ATOMIC_RELAXED) > 0) {
      std::memset(out, 0, size_t(frames) * 2 * size_t(ContainerBytes(node->sampleBits)));
      node->halfHasSignal[half] = 1;
    }
    RenderTrackChannel(node, out, out, frames, kUnityGain, half);
  }
  if (out == nullptr || node->halfHasSignal[half] == 0) return;
  if (ownFader) ApplyOwnFader(node, out, frames);
  if (outputNode) SendToBusses(out, node, true, true, half);
}

void MixMasterBus(AudioChannelNode* master, AudioChannelNode* first, int32_t half) {
  void* out = master->outputBuffers[half];
  const int32_t frames = master->framesPerBlock;
  master->halfHasSignal[half] = 0;
  // The list is the driver's: bounded by the node tables, whatever it holds.
  int32_t budget = kTrackNodeLimit + kChannelNodeCount;
  for (AudioChannelNode* node = first; node != nullptr && node != master && budget-- > 0; node = node->next) {
    const void* block = node->outputBuffers[half];
    if (out == nullptr || block == nullptr || node->halfHasSignal[half] == 0 ||
        node->outputPair != master->outputPair) {
      continue;
    }
    const bool copy = master->halfHasSignal[half] == 0;
    WithEngineFormat(master->sampleBits, [&](auto format) {
      using Format = decltype(format);
      using Sample = typename Format::Sample;
      bool clipped = false;
      const StereoPeaks<Sample> peaks =
          SumStereo(static_cast<const Sample*>(block), static_cast<Sample*>(out), &clipped, frames, copy);
      if (clipped) master->clipped = 1;
      const int32_t left = Format::MeterPeak(peaks.left), right = Format::MeterPeak(peaks.right);
      RaisePeak(&node->peakLeft, left);
      RaisePeak(&node->peakRight, right);
      RaisePeak(&node->mixerPeakLeft, left);
      RaisePeak(&node->mixerPeakRight, right);
    });
    master->halfHasSignal[half] = 1;
    node->sentToMaster = 1;
    node->halfHasSignal[half] = 0;
  }
  AdvanceAutomationOnly(master);
  if ((StageFlagsOf(master) & kStageSkipBusPlugins) == 0 && out != nullptr) {
    RenderTrackChannel(master, out, out, frames, kUnityGain, half);
  }
}
