// The fader stage and the mixing into destinations, busses and the master.
// Has-signal flags travel with the buffers: the stage that writes a buffer
// sets its flag, the stage that takes it in clears it, so every block
// reaches the device once.
#include "audio/bus_mixing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/automation_playback.h"
#include "audio/channel_node.h"
#include "audio/fader_stage.h"
#include "audio/stereo_mix.h"
#include "audio/track_render.h"
#include "model/fader_law.h"

namespace {

// Turns an integer gain into a float factor: 32768 becomes 1.0 and 16384 becomes 0.5.
constexpr float kFloatPerGain = 1.0f / 32768.0f;
// Peaks are capped here because the magnitude of the lowest 16-bit sample, 32768, is one above the
// 16-bit maximum.
constexpr int32_t kPeakLimit = 0x7FFF;

// The fade state is shared with a relocation (which sets 9) and the
// stream's fill (which moves 11 back to 0, maybe on the disk worker): the
// stage moves a fade-in on to 11 and leaves 11 to the fill. Each move is a
// compare-exchange from the state the stage read, so a relocation that
// came in between is never overwritten.
uint8_t FadeStateOf(const AudioChannelNode* node) { return __atomic_load_n(&node->fadeState, __ATOMIC_RELAXED); }
void SetFadeState(AudioChannelNode* node, uint8_t state) {
  __atomic_store_n(&node->fadeState, state, __ATOMIC_RELAXED);
}
// When the exchange fails, the state found there stays in force and the stage acts on it in the
// next block. The value written back to `from` is dropped, as it is a local copy.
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
  // Destinations count from 1, so bus 1 is entry 0 of the table and an empty slot (0) becomes -1,
  // which the range check turns away.
  const int32_t index = int32_t(SendDestination(send)) - 1;
  if (index < 0 || index >= kChannelNodeCount) return nullptr;
  AudioChannelNode* bus = gChannelNodes[index];
  if (bus == nullptr || bus == from || bus->outputBuffers[half] == nullptr) return nullptr;
  return bus;
}

// The sends of a node up to the first empty slot (or the last one).
template <typename Visit>
void ForEachSend(AudioChannelNode* node, Visit visit) {
  // An empty slot ends the walk, so sends have to be stored without gaps. A send with both gains
  // at 0 is merely passed over, and those after it still run.
  for (const NodeSend& send : node->sends) {
    if (SendDestination(send) == 0) break;
    if (send.leftGain == 0 && send.rightGain == 0) continue;
    visit(send);
  }
}

void MixIntoBus16(AudioChannelNode* bus, const int16_t* source, int32_t channels, int32_t frames, int32_t half,
                  int32_t leftGain, int32_t rightGain) {
  MixStereoInt16(source, static_cast<int16_t*>(bus->outputBuffers[half]), frames, &bus->halfHasSignal[half],
                 leftGain, rightGain, channels, &bus->mixGuard);
}

// The float mixer takes the destination first and the source second, the reverse of the 16-bit
// mixer's order.
void MixIntoBusFloat(AudioChannelNode* bus, const float* source, int32_t channels, int32_t frames, int32_t half,
                     float leftGain, float rightGain) {
  MixStereoFloat(static_cast<float*>(bus->outputBuffers[half]), source, frames, &bus->halfHasSignal[half],
                 leftGain, rightGain, channels, &bus->mixGuard);
}

// The fade state's effect on the block just written, and the next state.
void ApplyFadeState(AudioChannelNode* node, void* out, int32_t frames, int32_t half, bool* output, bool floats) {
  // The state is read once, so the effect on the block and the move to the next state start from
  // the same value even if a relocation changes it meanwhile.
  const uint8_t state = FadeStateOf(node);
  if (state == kFadeNone) return;
  if (state == kFadeSilent1 || state == kFadeSilent2 || state == kFadeCut) {
    *output = false;
    // The cleared flag and *output keep the block from the destination, the master and the
    // post-fader sends. Pre-fader sends go by the stage's active flag, which is not touched here.
    node->halfHasSignal[half] = 0;
    if (state == kFadeCut) {
      node->peakLeft.store(0, std::memory_order_relaxed);
      node->peakRight.store(0, std::memory_order_relaxed);
    }
  } else if (*output && floats) {
    FadeBlockFloat(static_cast<float*>(out), frames, state);
  } else if (*output) {
    FadeBlock16(static_cast<int16_t*>(out), frames, state);
  }
  // The state moves on even when the block had no output, so a fade does not stand still while the
  // node is silent.
  if (!FillOwnsFadeState(state)) AdvanceFadeState(node, state);
}

// A start gain of -1 means that side has no ramp. Outside the level-ramp state a stored start gain
// counts only while no fade is under way, so it waits for a running fade to end.
bool RampPending(const AudioChannelNode* node) {
  const uint8_t state = FadeStateOf(node);
  return state == kFadeLevelRamp || (state == kFadeNone && (node->rampFromLeft != -1 || node->rampFromRight != -1));
}

void ApplyLevelRamp(AudioChannelNode* node, float* out, int32_t frames, bool output) {
  if (output) {
    // A side without a start gain begins at its current gain and so stays level while the other
    // side ramps.
    const int32_t fromLeft = node->rampFromLeft != -1 ? node->rampFromLeft : node->leftGain;
    const int32_t fromRight = node->rampFromRight != -1 ? node->rampFromRight : node->rightGain;
    LevelRampFloat(out, frames, fromLeft, fromRight, node->leftGain, node->rightGain);
  }
  // The start gains are used up even when nothing was written; otherwise the ramp would play late,
  // over some later block.
  node->rampFromLeft = -1;
  node->rampFromRight = -1;
  SetFadeState(node, kFadeNone);
}

// Starts the block's automation walk. Whether the stage writes its output:
// without automation a node whose gains are both 0 has nothing to write.
bool BeginStage(AudioChannelNode* node, AutomationWalk* walk, bool active, int32_t half) {
  // The walk has to begin first, since it fills in walk->automated. An automated node keeps its
  // output on even with both gains at 0, because an event later in the block may raise them.
  BeginAutomationWalk(walk, node);
  const bool output = walk->automated ? active : active && (node->leftGain != 0 || node->rightGain != 0);
  node->halfHasSignal[half] = output ? 1 : 0;
  return output;
}

// Where a stage's block goes once written: the destination, then the
// sends in their order. A bus takes its contributions in this order only,
// so the sum is the same whichever thread ran the stage.
void Route16(AudioChannelNode* node, const NodeRoute& route, int32_t half) {
  const int32_t frames = node->framesPerBlock;
  const auto* out = static_cast<const int16_t*>(node->outputBuffers[half]);
  const auto* source = static_cast<const int16_t*>(route.source);
  AudioChannelNode* destination = node->destination;
  // The destination must hold the same sample format as the block. Where it does not, or has no
  // buffer, nothing is mixed and the node's signal flag stays set.
  if (route.output != 0 && destination != nullptr && destination->sampleBits <= 16 &&
      destination->outputBuffers[half] != nullptr) {
    MixIntoBus16(destination, out, 2, frames, half, kUnityGain, kUnityGain);
    // The destination has taken the block, so the flag is cleared and MixMasterBus will not add it
    // a second time. The sends below go by route.output and still run.
    node->halfHasSignal[half] = 0;
  }
  if (route.active == 0) return;
  ForEachSend(node, [&](const NodeSend& send) {
    AudioChannelNode* bus = SendBus(send, node, half);
    if (bus == nullptr || bus->sampleBits > 16) return;
    // A pre-fader send reads the stage's input with its own channel count, and so is heard even
    // when the node's faders are at 0. A post-fader send reads the stereo result and needs the
    // stage to have written one.
    if (send.preFader != 0) {
      MixIntoBus16(bus, source, route.channels, frames, half, send.leftGain, send.rightGain);
    } else if (route.output != 0) {
      MixIntoBus16(bus, out, 2, frames, half, send.leftGain, send.rightGain);
    }
  });
}

void RouteFloat(AudioChannelNode* node, const NodeRoute& route, int32_t half) {
  const int32_t frames = node->framesPerBlock;
  const auto* out = static_cast<const float*>(node->outputBuffers[half]);
  const auto* source = static_cast<const float*>(route.source);
  // Only pre-fader sends use this factor. The written block already had gainFactor applied in
  // FaderStageFloat, so post-fader sends scale by the send gain alone: 16384 gives 0.5.
  const float g = node->gainFactor * kFloatPerGain;
  AudioChannelNode* destination = node->destination;
  if (route.output != 0 && destination != nullptr && destination->sampleBits > 16 &&
      destination->outputBuffers[half] != nullptr) {
    MixIntoBusFloat(destination, out, 2, frames, half, 1.0f, 1.0f);
    node->halfHasSignal[half] = 0;
  }
  if (route.active == 0) return;
  ForEachSend(node, [&](const NodeSend& send) {
    AudioChannelNode* bus = SendBus(send, node, half);
    if (bus == nullptr || bus->sampleBits <= 16) return;
    if (send.preFader != 0) {
      MixIntoBusFloat(bus, source, route.channels, frames, half, float(send.leftGain) * g,
                      float(send.rightGain) * g);
    } else if (route.output != 0) {
      MixIntoBusFloat(bus, out, 2, frames, half, float(send.leftGain) * kFloatPerGain,
                      float(send.rightGain) * kFloatPerGain);
    }
  });
}

// A stage's block goes on now, or waits for the final pass of the block.
void HandOnStage(AudioChannelNode* node, const NodeRoute& route, int32_t half, bool deferRouting,
                 void (*routeNow)(AudioChannelNode*, const NodeRoute&, int32_t)) {
  // The stored route keeps the source pointer, not the samples, so the source and the node's
  // output buffer must stay unchanged until RouteDeferredOutputs has run for this half.
  if (deferRouting) {
    node->pendingRoute = route;
  } else {
    routeNow(node, route, half);
  }
}

// The node and every member of its group, in the order the stages ran.
template <typename Visit>
void ForEachGroupMember(AudioChannelNode* node, Visit visit) {
  // The node itself comes first, then its linked nodes up to the first null entry or the end of
  // the table, so the links must be stored without gaps.
  AudioChannelNode* member = node;
  for (int32_t link = 0; member != nullptr;
       member = link < kLinkedNodeCount ? node->linkedNodes[link++] : nullptr) {
    visit(member);
  }
}

}  // namespace

// Anything above 16 bits takes 4 bytes a sample, so 24-bit material is not packed into 3.
int32_t ContainerBytes(int32_t bits) { return bits <= 16 ? 2 : 4; }

void FaderStage16(AudioChannelNode* node, const int16_t* source, int32_t half, bool hasSignal, int32_t channels,
                  bool deferRouting) {
  const int32_t frames = node->framesPerBlock;
  auto* out = static_cast<int16_t*>(node->outputBuffers[half]);
  // An inactive stage still walks its automation and advances its fade below, so both keep pace
  // with the song through silent blocks.
  const bool active = hasSignal && StageAllowed(node) && out != nullptr;
  AutomationWalk walk;
  bool output = BeginStage(node, &walk, active, half);
  for (int32_t done = 0; done < frames;) {
    const int32_t segment = NextAutomationSegment(&walk, frames - done);
    if (output) {
      // The gains are read anew for each segment, as the walk may change them in between. The
      // source advances by its own channel count and the output by two: after 200 frames of a mono
      // source, reading goes on at sample 200 and writing at sample 400.
      FaderSegment16(source + done * channels, out + 2 * done, segment, channels, node->leftGain, node->rightGain);
    }
    AdvanceAutomationWalk(&walk, segment);
    done += segment;
  }
  EndAutomationWalk(&walk);
  // The fade works on the block after its gains and may turn output off, so it has to come before
  // the route is built.
  ApplyFadeState(node, out, frames, half, &output, false);
  HandOnStage(node, NodeRoute{source, channels, uint8_t(active), uint8_t(output), 1}, half, deferRouting, Route16);
}

void FaderStageFloat(AudioChannelNode* node, const float* source, int32_t half, bool hasSignal, int32_t channels,
                     bool deferRouting) {
  const int32_t frames = node->framesPerBlock;
  auto* out = static_cast<float*>(node->outputBuffers[half]);
  const bool active = hasSignal && StageAllowed(node) && out != nullptr;
  if (node->preFaderCopy != nullptr) {
    const size_t bytes = size_t(frames) * size_t(channels) * sizeof(float);
    // The copy is zeroed when the stage is inactive, so that whoever reads it does not get the
    // previous block again.
    if (active) std::memcpy(node->preFaderCopy, source, bytes);
    else std::memset(node->preFaderCopy, 0, bytes);
  }
  // The integer-scale buffers come out on the +-1.0 scale.
  const float g = node->gainFactor * kFloatPerGain;
  AutomationWalk walk;
  bool output = BeginStage(node, &walk, active, half);
  for (int32_t done = 0; done < frames;) {
    const int32_t segment = NextAutomationSegment(&walk, frames - done);
    // With both gains at 0 over the whole block, the stage reports no output and writes nothing.
    // When only a part is silent, that part is zeroed, because the buffer still holds old samples
    // there and other segments may carry sound.
    if (output && node->leftGain == 0 && node->rightGain == 0) {
      if (segment == frames) output = false;
      else std::memset(out + 2 * done, 0, size_t(segment) * 2 * sizeof(float));
    } else if (output) {
      FaderSegmentFloat(source + done * channels, out + 2 * done, segment, channels, float(node->leftGain) * g,
                        float(node->rightGain) * g);
    }
    AdvanceAutomationWalk(&walk, segment);
    done += segment;
  }
  EndAutomationWalk(&walk);
  // Set again because the loop may have turned output off after BeginStage stored the flag.
  node->halfHasSignal[half] = output ? 1 : 0;
  // A pending level ramp takes the place of the fade step for this block and leaves the node with
  // no fade, so the two never shape the same block.
  if (RampPending(node)) ApplyLevelRamp(node, out, frames, output);
  else ApplyFadeState(node, out, frames, half, &output, true);

  HandOnStage(node, NodeRoute{source, channels, uint8_t(active), uint8_t(output), 1}, half, deferRouting, RouteFloat);
}

void MixToOutputs(AudioChannelNode* node, const void* source, int32_t half, bool hasSignal, int32_t channels,
                  bool deferRouting) {
  if (node->parentSection != 0) return;  // its group head mixes it
  const bool sixteen = node->sampleBits <= 16;
  const int32_t container = ContainerBytes(node->sampleBits);
  // The source holds the members' blocks one after the other, the head's first, all in the head's
  // sample format.
  auto* read = static_cast<const uint8_t*>(source);
  ForEachGroupMember(node, [&](AudioChannelNode* member) {
    if (member->finished.load(std::memory_order_relaxed) != 0) return;
    const int32_t memberChannels = member == node ? channels : member->channels;
    // For example, 512 frames of stereo 24-bit material take 512 * 4 * 2 = 4096 bytes.
    const size_t bytes = size_t(member->framesPerBlock) * size_t(container) * size_t(memberChannels);
    if (sixteen) {
      // The 16-bit stage does not fill the pre-fader copy itself, unlike the float stage, so it is
      // done here.
      if (member->preFaderCopy != nullptr) std::memcpy(member->preFaderCopy, read, bytes);
      FaderStage16(member, reinterpret_cast<const int16_t*>(read), half, hasSignal, memberChannels, deferRouting);
    } else {
      FaderStageFloat(member, reinterpret_cast<const float*>(read), half, hasSignal, memberChannels, deferRouting);
    }
    read += bytes;
  });
}

void RouteDeferredOutputs(AudioChannelNode* node, int32_t half) {
  if (node->parentSection != 0) return;  // routed with its group head
  const bool sixteen = node->sampleBits <= 16;
  ForEachGroupMember(node, [&](AudioChannelNode* member) {
    NodeRoute& route = member->pendingRoute;
    // A member whose stage did not run or was routed at once has nothing pending. Clearing the
    // mark before routing makes sure that each stored block is mixed once only.
    if (route.pending == 0) return;
    route.pending = 0;
    if (sixteen) {
      Route16(member, route, half);
    } else {
      RouteFloat(member, route, half);
    }
  });
}

void SendToBusses(const void* source, AudioChannelNode* node, bool post, bool hasSignal, int32_t half) {
  if (!hasSignal || !StageAllowed(node)) return;
  const int32_t frames = node->framesPerBlock;
  ForEachSend(node, [&](const NodeSend& send) {
    // Each call serves one kind of send: with post set, those whose preFader is 0, otherwise the
    // rest. ProcessBusNode calls it once before the plug-ins and once after the fader.
    if ((send.preFader == 0) != post) return;
    AudioChannelNode* bus = SendBus(send, node, half);
    if (bus == nullptr) return;
    if (bus->sampleBits > 16) {
      MixIntoBusFloat(bus, static_cast<const float*>(source), 2, frames, half,
                      float(send.leftGain) * kFloatPerGain, float(send.rightGain) * kFloatPerGain);
    } else {
      MixIntoBus16(bus, static_cast<const int16_t*>(source), 2, frames, half, send.leftGain, send.rightGain);
    }
  });
}

namespace {

// A busNumberPlus1 of 0 marks a node that is no bus. Unlike ForEachSend, the search also counts a
// send whose gains are 0, so a bus sending to itself has its fader applied even when that send is
// silent.
bool SendsToItself(const AudioChannelNode* node) {
  if (node->busNumberPlus1 == 0) return false;
  for (const NodeSend& send : node->sends) {
    const uint8_t destination = SendDestination(send);
    if (destination == 0) break;
    if (destination == node->busNumberPlus1) return true;
  }
  return false;
}

// The node's own fader gains over its finished stereo block, in place.
void ApplyOwnFader(AudioChannelNode* node, void* out, int32_t frames) {
  if (node->sampleBits > 16) {
    const float g = node->gainFactor * kFloatPerGain;
    auto* block = static_cast<float*>(out);
    FaderSegmentFloat(block, block, frames, 2, float(node->leftGain) * g, float(node->rightGain) * g);
  } else {
    auto* block = static_cast<int16_t*>(out);
    FaderSegment16(block, block, frames, 2, node->leftGain, node->rightGain);
  }
}

int32_t FloatPeak(float magnitude) {
  // The magnitude is limited before the conversion, so a loud float block cannot overflow the
  // integer: 0.5 gives 16384, while 1.0 and above give 32768, cut to 32767.
  return std::min(kPeakLimit, int32_t(std::min(magnitude, 1.0f) * 32768.0f));
}

void RaisePeak(std::atomic<int32_t>* peak, int32_t value) {
  // Peaks only rise here, so a quiet block does not hide an earlier loud one.
  if (value > peak->load(std::memory_order_relaxed)) peak->store(value, std::memory_order_relaxed);
}

void PeaksOf16(const int16_t* block, int32_t frames, int32_t* left, int32_t* right) {
  *left = *right = 0;
  // Samples are widened before abs, so -32768 becomes 32768 and is then capped to 32767.
  for (int32_t f = 0; f < frames; ++f) {
    *left = std::max(*left, std::abs(int32_t(block[2 * f])));
    *right = std::max(*right, std::abs(int32_t(block[2 * f + 1])));
  }
  *left = std::min(*left, kPeakLimit);
  *right = std::min(*right, kPeakLimit);
}

}  // namespace

// Works on the bus's block in place, which fixes the order: pre-fader sends, plug-ins, own fader,
// post-fader sends. Automation advances first, even without a buffer, so it keeps in step with the
// song.
void ProcessBusNode(AudioChannelNode* node, int32_t half) {
  void* out = node->outputBuffers[half];
  const int32_t frames = node->framesPerBlock;
  const bool outputNode = node->outputNumberPlus1 != 0;
  const bool ownFader = outputNode || SendsToItself(node);
  AdvanceAutomationOnly(node);
  if (node->rack != nullptr && out != nullptr) {
    // These sends have to read the block before RenderTrackChannel overwrites it with the
    // plug-ins' result.
    if (outputNode) SendToBusses(out, node, false, node->halfHasSignal[half] != 0, half);
    if (node->latencyRemainder > 0) {
      // The remainder is moved, not copied, so it starts one countdown and not a new one with
      // every block.
      node->latencyCountdown = node->latencyRemainder;
      node->latencyRemainder = 0;
    }
    // Plug-ins may still sound without input, as a reverb tail does, so a silent bus is rendered
    // as well. Its buffer holds old samples and has to be zeroed before it is marked as carrying
    // signal.
    if (node->halfHasSignal[half] == 0 && __atomic_load_n(&node->rack->outputChannels, __ATOMIC_RELAXED) > 0) {
      std::memset(out, 0, size_t(frames) * 2 * size_t(ContainerBytes(node->sampleBits)));
      node->halfHasSignal[half] = 1;
    }
    RenderTrackChannel(node, out, out, frames, kUnityGain, half);
  }
  if (out == nullptr || node->halfHasSignal[half] == 0) return;
  // A bus that is neither an output nor sending to itself passes its block on without its own
  // gains.
  if (ownFader) ApplyOwnFader(node, out, frames);
  if (outputNode) SendToBusses(out, node, true, true, half);
}

void MixMasterBus(AudioChannelNode* master, AudioChannelNode* first, int32_t half) {
  void* out = master->outputBuffers[half];
  const int32_t frames = master->framesPerBlock;
  // Starting with the flag cleared lets the first node's block replace the old buffer contents, so
  // the buffer need not be zeroed. If no node contributes, the flag stays 0.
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
    int32_t peakLeft = 0;
    int32_t peakRight = 0;
    // The nodes' blocks are read in the master's sample format, so nodes on its output pair must
    // share it.
    if (master->sampleBits > 16) {
      bool clipped = false;
      const StereoPeaks peaks =
          SumFloatStereo(static_cast<const float*>(block), static_cast<float*>(out), &clipped, frames, copy);
      // Clipping is only ever set here, so it stays visible after the block that caused it.
      if (clipped) master->clipped = 1;
      peakLeft = FloatPeak(peaks.left);
      peakRight = FloatPeak(peaks.right);
    } else {
      MixStereoInt16(static_cast<const int16_t*>(block), static_cast<int16_t*>(out), frames,
                     &master->halfHasSignal[half], kUnityGain, kUnityGain, 2, nullptr);
      // The peaks are taken from the node's own block, not from the sum, and go to that node.
      PeaksOf16(static_cast<const int16_t*>(block), frames, &peakLeft, &peakRight);
    }
    // The float sum does not set the flag itself, and the next node needs it to add instead of
    // copy.
    master->halfHasSignal[half] = 1;
    node->sentToMaster = 1;
    RaisePeak(&node->peakLeft, peakLeft);
    RaisePeak(&node->peakRight, peakRight);
    // The block has been taken in; a cleared flag keeps it from being summed again.
    node->halfHasSignal[half] = 0;
  }
  AdvanceAutomationOnly(master);
  // The master's plug-ins run over the finished sum, and also when no node contributed, unless the
  // stage flag leaves them out.
  if ((StageFlagsOf(master) & kStageSkipBusPlugins) == 0 && out != nullptr) {
    RenderTrackChannel(master, out, out, frames, kUnityGain, half);
  }
}
