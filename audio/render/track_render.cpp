// A node's block through its plug-in rack: the chain's inputs fed from the
// node's own audio or its side-chain sources, the chain run, and its
// outputs mixed with the dry signal by the render mode. Nothing here
// allocates: buffers come from the core's scratch row and the node.
#include "audio/render/track_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/graph/block_events.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_format.h"
#include "audio/graph/engine_graph.h"
#include "audio/streams/region_stream.h"
#include "audio/render/render_modes.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/graph/synth_track_events.h"
#include "core/engine_lock.h"
#include "midi/clock/transport_state.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"

namespace {

constexpr int32_t kUnityGain32 = 0x8000;
constexpr int32_t kSideChainPairs = 13;
// A plug-in's output is not trusted to be finite or sane: NaN counts as
// silence, and anything past this is clamped like a loud sample.
constexpr float kWetLimit = 1.0e9f;

ScratchRow* CoreRow(int32_t core) {
  ScratchTable* table = gScratchRows;
  if (table == nullptr || core < 0 || core >= table->rowCount) return nullptr;
  return table->Rows()[core];
}

float Wet(float chain, float wet) {
  const float y = chain * wet;
  return y == y ? std::clamp(y, -kWetLimit, kWetLimit) : 0.0f;
}

int64_t Saturate(int64_t v, int64_t low, int64_t high, bool* clipped) {
  const int64_t c = std::clamp(v, low, high);
  *clipped |= c != v;
  return c;
}
int16_t Sat16(int64_t v, bool* clipped) { return int16_t(Saturate(v, -32768, 32767, clipped)); }
int32_t Sat24(int64_t v, bool* clipped) { return int32_t(Saturate(v, -8388608, 8388607, clipped)); }

void PutBigEndian24(uint8_t* out, int32_t v) {
  out[0] = uint8_t(v >> 16);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v);
}

// What one block's conversion reads: the chain's outputs, the own audio in
// the node's format and the gains. 16-bit own audio takes the integer dry
// rule (x d >> 8), float own audio is scaled by v (float modes) or d / 256.
struct ModeInput {
  float* const* chain;
  int32_t chainCount;
  const void* own;
  int32_t ownChannels;
  bool ownFloat;
  int32_t frames;
  float wet;
  int32_t dry;
  float v;  // level factor x d / 256
  float l;  // w / 32768
  const float* Chain(int32_t index) const { return chain[std::min(index, std::max(chainCount - 1, 0))]; }
  int32_t Dry16(int32_t frame, int32_t channel) const {
    const auto* x = static_cast<const int16_t*>(own);
    return (int32_t(x[frame * ownChannels + std::min(channel, ownChannels - 1)]) * dry) >> 8;
  }
  float Own(int32_t frame, int32_t channel) const {
    const int32_t c = std::min(channel, ownChannels - 1);
    return ownFloat ? static_cast<const float*>(own)[frame * ownChannels + c]
                    : float(static_cast<const int16_t*>(own)[frame * ownChannels + c]);
  }
};

bool Convert16(const ModeInput& in, int32_t mode, int16_t* out) {
  bool clipped = false;
  const float* pl = in.Chain(0);
  const float* pr = in.Chain(1);
  const int32_t n = in.frames;
  switch (mode) {
    case kRenderModeInt16Mono:
      return ConvertChainMono16(pl, static_cast<const int16_t*>(in.own), out, n, in.wet, in.dry);
    case kRenderModeInt16StereoChain:
      for (int32_t f = 0; f < n; ++f) {
        const int32_t dry = in.dry != 0 ? in.Dry16(f, 0) : 0;
        if (in.dry != 0 && in.wet <= 0.01f) {
          out[2 * f] = out[2 * f + 1] = Sat16(dry, &clipped);
        } else {
          out[2 * f] = Sat16(int64_t(Wet(pl[f], in.wet)) + dry, &clipped);
          out[2 * f + 1] = Sat16(int64_t(Wet(pr[f], in.wet)) + dry, &clipped);
        }
      }
      return clipped;
    case kRenderModeInt16MonoChain:
      for (int32_t f = 0; f < n; ++f) {
        out[f] = Sat16((in.Dry16(f, 0) + in.Dry16(f, 1)) / 2 + int64_t(Wet(pl[f], in.wet)), &clipped);
      }
      return clipped;
    case kRenderModeInt16Stereo:
      for (int32_t f = 0; f < n; ++f) {
        out[2 * f] = Sat16(int64_t(Wet(pl[f], in.wet)) + in.Dry16(f, 0), &clipped);
        out[2 * f + 1] = Sat16(int64_t(Wet(pr[f], in.wet)) + in.Dry16(f, 1), &clipped);
      }
      return clipped;
    case kRenderModeInt16MonoOwn:
      for (int32_t f = 0; f < n; ++f) out[f] = Sat16(in.Dry16(f, 0) + int64_t(Wet(pl[f], in.wet)), &clipped);
      return clipped;
    case kRenderModeInt16StereoOwn:
      for (int32_t f = 0; f < n; ++f) {
        const int64_t h = int64_t(Wet(pl[f], in.wet)) >> 1;
        out[2 * f] = Sat16(h + in.Dry16(f, 0), &clipped);
        out[2 * f + 1] = Sat16(h + in.Dry16(f, 1), &clipped);
      }
      return clipped;
    default:
      return false;
  }
}

void ConvertFloat(const ModeInput& in, int32_t mode, float* out) {
  const float* pl = in.Chain(0);
  const float* pr = in.Chain(1);
  const int32_t n = in.frames;
  const bool withOwn = in.v != 0.0f;
  switch (mode) {
    case kRenderModeFloatMono:
      for (int32_t f = 0; f < n; ++f) out[f] = Wet(pl[f], in.l) + (withOwn ? in.Own(f, 0) * in.v : 0.0f);
      break;
    case kRenderModeFloatMonoChain:
      for (int32_t f = 0; f < n; ++f) {
        out[f] = Wet(pl[f], in.l) + (withOwn ? (in.Own(f, 0) + in.Own(f, 1)) * in.v * 0.5f : 0.0f);
      }
      break;
    case kRenderModeFloatStereo:
      for (int32_t f = 0; f < n; ++f) {
        out[2 * f] = Wet(pl[f], in.l) + in.Own(f, 0) * in.v;
        out[2 * f + 1] = Wet(pr[f], in.l) + in.Own(f, 1) * in.v;
      }
      break;
    case kRenderModeFloatMonoOwn:
      for (int32_t f = 0; f < n; ++f) out[f] = Wet(pl[f] + pr[f], in.wet / 65536.0f) + in.Own(f, 0) * in.v;
      break;
    case kRenderModeFloatStereoOwn:
      for (int32_t f = 0; f < n; ++f) {
        const float wet = Wet(pl[f], in.l);
        out[2 * f] = wet + in.Own(f, 0) * in.v;
        out[2 * f + 1] = wet + in.Own(f, 1) * in.v;
      }
      break;
    default:
      break;
  }
}

bool Convert24(const ModeInput& in, int32_t mode, void* out) {
  bool clipped = false;
  const float* pl = in.Chain(0);
  const float* pr = in.Chain(1);
  const int32_t n = in.frames;
  auto sample = [&](float p, int32_t f, int32_t channel) {
    return Sat24(int64_t(Wet(p, in.wet * 256.0f)) + int64_t(in.Own(f, channel) * float(in.dry) / 256.0f), &clipped);
  };
  auto* bytes = static_cast<uint8_t*>(out);
  switch (mode) {
    case kRenderModePacked24Mono:
      for (int32_t f = 0; f < n; ++f) PutBigEndian24(bytes + 3 * f, sample(pl[f], f, 0));
      return clipped;
    case kRenderModePacked24MonoOwn:
      for (int32_t f = 0; f < n; ++f) PutBigEndian24(bytes + 3 * f, sample((pl[f] + pr[f]) * 0.5f, f, 0));
      return clipped;
    case kRenderModePacked24StereoOwn:
      for (int32_t f = 0; f < n; ++f) {
        PutBigEndian24(bytes + 6 * f, sample(pl[f], f, 0));
        PutBigEndian24(bytes + 6 * f + 3, sample(pr[f], f, 1));
      }
      return clipped;
    default:
      return false;
  }
}

// The node's group in order (the node, then its linked nodes up to the
// first null), each unfinished member written after the one before it,
// from its own chain output pair; own audio for the first member only.
bool ConvertGroup(const ModeInput& in, AudioChannelNode* node, int32_t mode, void* out) {
  bool clipped = false;
  const bool sixteen = mode == kRenderModeInt16GroupMono || mode == kRenderModeInt16GroupStereo;
  auto* out16 = static_cast<int16_t*>(out);
  auto* outFloat = static_cast<float*>(out);
  int32_t written = 0;
  int32_t pair = 0;
  AudioChannelNode* member = node;
  for (int32_t link = 0; member != nullptr;
       member = link < kLinkedNodeCount ? node->linkedNodes[link++] : nullptr, ++pair) {
    if (member->finished.load(std::memory_order_relaxed) != 0) continue;
    const int32_t channels = std::clamp(member->channels, 1, 2);
    for (int32_t f = 0; f < in.frames; ++f) {
      for (int32_t c = 0; c < channels; ++c) {
        const float p = in.Chain(2 * pair + c)[f];
        const bool own = member == node;
        if (sixteen) {
          out16[written + f * channels + c] =
              Sat16(int64_t(Wet(p, in.wet)) + (own ? in.Dry16(f, c) : 0), &clipped);
        } else {
          outFloat[written + f * channels + c] = Wet(p, in.l) + (own ? in.Own(f, c) * in.v : 0.0f);
        }
      }
    }
    written += in.frames * channels;
  }
  return clipped;
}

// Writes the block by the rack's render mode; false for a mode the engine
// does not render.
bool ConvertByRenderMode(const ModeInput& in, AudioChannelNode* node, int32_t mode, void* out, bool* clipped) {
  if (CheckRenderMode(mode) != noErr) return false;
  switch (mode) {
    case kRenderModeInt16Mono:
    case kRenderModeInt16StereoChain:
    case kRenderModeInt16MonoChain:
    case kRenderModeInt16Stereo:
    case kRenderModeInt16MonoOwn:
    case kRenderModeInt16StereoOwn:
      *clipped = Convert16(in, mode, static_cast<int16_t*>(out));
      return true;
    case kRenderModeFloatMono:
    case kRenderModeFloatMonoChain:
    case kRenderModeFloatStereo:
    case kRenderModeFloatMonoOwn:
    case kRenderModeFloatStereoOwn:
      ConvertFloat(in, mode, static_cast<float*>(out));
      return true;
    case kRenderModePacked24Mono:
    case kRenderModePacked24MonoOwn:
    case kRenderModePacked24StereoOwn:
      *clipped = Convert24(in, mode, out);
      return true;
    case kRenderModeInt24In32Stereo:
      *clipped = ConvertToInt24In32(in.Chain(0), in.Chain(1), static_cast<const float*>(in.own), in.ownChannels,
                                    static_cast<int32_t*>(out), in.frames, in.wet, in.dry);
      return true;
    default:
      *clipped = ConvertGroup(in, node, mode, out);
      return true;
  }
}

// Feed of the node's own audio into its chain: its block has signal (for a
// streamed node, the stream half holds data), its reader is not still
// opening, and a track-flagged node without an input record is held back.
bool FeedsOwnAudio(const AudioChannelNode* node, int32_t half) {
  const uint8_t hasSignal =
      node->streamBuffers[half] != nullptr ? node->conversion.halfHasData[half] : node->halfHasSignal[half];
  if (hasSignal == 0 || node->readerState == kReaderOpening) return false;
  return (StageFlagsOf(node) & kStageTrackFlag) == 0 || node->inputRecord != nullptr;
}

void FeedChainInputs(AudioChannelNode* node, NodeRack* rack, const void* own, float inputScale, int32_t frames,
                     int32_t half, ScratchRow* row) {
  const int32_t firstPin = rack->chainAudioInputs == 0 ? 2 : 0;
  for (int32_t pin = firstPin; pin < rack->inputChannels; pin += 2) {
    const int32_t pair = pin / 2;
    AudioChannelNode* source = pair < kSideChainCount ? node->sideChainSources[pair] : nullptr;
    if (source == nullptr) {
      ConvertToChainInput(node, own, inputScale, frames, node->channels, pair == 0 && FeedsOwnAudio(node, half),
                          pair, row);
      continue;
    }
    const bool copy = source->preFaderCopy != nullptr;
    const void* block = copy ? source->preFaderCopy : source->outputBuffers[half];
    const bool fed = block != nullptr && (source->halfHasSignal[half] != 0 || source->busNumberPlus1 != 0 ||
                                          source->inputRecord != nullptr);
    ConvertToChainInput(source, block, inputScale, frames, copy ? source->channels : 2, fed, pair, row);
  }
}

}  // namespace

void ConvertToChainInput(AudioChannelNode* node, const void* ownAudio, float inputScale, int32_t frames,
                         int32_t channels, bool feed, int32_t pin, ScratchRow* row) {
  if (row == nullptr || 2 * pin >= row->inputCount) return;
  float* left = row->Inputs()[2 * pin];
  float* right = 2 * pin + 1 < row->inputCount ? row->Inputs()[2 * pin + 1] : nullptr;
  const size_t bytes = size_t(frames) * sizeof(float);
  if (!feed || ownAudio == nullptr) {
    std::memset(left, 0, bytes);
    if (right != nullptr) std::memset(right, 0, bytes);
    return;
  }
  // The float engine's samples come back to the integer scale the chain
  // takes (exact at a factor of 1).
  const float factor =
      EngineFormat<float>::Carries(node->sampleBits) ? inputScale * 32768.0f * node->levelFactor : inputScale;
  const int32_t stride = std::max(channels, 1);
  WithEngineFormat(node->sampleBits, [&](auto format) {
    const auto* from = static_cast<const typename decltype(format)::Sample*>(ownAudio);
    for (int32_t c = 0; c < 2; ++c) {
      float* to = c == 0 ? left : right;
      if (to == nullptr) continue;
      if (c == 1 && channels < 2) {
        // Mono audio feeds both inputs of the pair: fed to the first alone, a
        // stereo effect would play it on one side only, and a mode that
        // averages the pair's outputs would halve it.
        std::memcpy(to, left, bytes);
        continue;
      }
      for (int32_t f = 0; f < frames; ++f) to[f] = float(from[f * stride + c]) * factor;
    }
  });
}

int32_t PassedOnChannels(const AudioChannelNode* node, const void* ownAudio, const void* passedOn) {
  if (passedOn == ownAudio || node->rack == nullptr) return node->channels;
  return RenderModeChannels(node->rack->renderMode, node->channels);
}

bool ConvertToInt24In32(const float* chainLeft, const float* chainRight, const float* own, int32_t ownChannels,
                        int32_t* out, int32_t frames, float wet, int32_t dry) {
  bool clipped = false;
  const int32_t stride = std::max(ownChannels, 1);
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < 2; ++c) {
      const float p = c == 0 ? chainLeft[f] : chainRight[f];
      const float x = own != nullptr ? own[f * stride + std::min(c, stride - 1)] : 0.0f;
      out[2 * f + c] = Sat24(int64_t(Wet(p, wet * 256.0f)) + int64_t(x * float(dry) / 256.0f), &clipped);
    }
  }
  return clipped;
}

void* RenderTrackChannel(AudioChannelNode* node, void* ownAudio, void* renderBuffer, int32_t frames, int32_t gain,
                         int32_t half) {
  NodeRack* rack = node->rack;
  ScratchRow* row = rack != nullptr ? CoreRow(node->core) : nullptr;
  if (row == nullptr) return ownAudio;
  const bool rewire = (rack->flags & kRackRewireInputs) != 0;
  if (!rewire && rack->chainHead == nullptr) return ownAudio;
  // A rack whose chain gives no output channels has nothing to play.
  const uint16_t outputChannels = __atomic_load_n(&rack->outputChannels, __ATOMIC_RELAXED);
  if (outputChannels == 0 || ScratchOutputBuffer(row, outputChannels - 1) == nullptr) return ownAudio;

  AudioChannelNode* outer = gEngineContext;
  const EngineBlockContext* outerBlock = gEngineBlock;
  ++node->blockContext.blockStamp;
  FillEngineBlockContext(node);
  gEngineContext = node;
  gEngineBlock = &node->blockContext;
  float* const* chainOut = row->Outputs();
  int32_t chainCount = row->outputCount;
  ChainGains gains = ReadChainGains(rack->chainHead);
  if (gain != kUnityGain32) {
    gains.wet *= float(gain) / 32768.0f;
    gains.dry = uint16_t(int32_t(gains.dry) * gain / kUnityGain32);
  }
  if (rewire) {
    if (row->inputCount < 2) {
      gEngineContext = outer;
      gEngineBlock = outerBlock;
      return ownAudio;
    }
    // The current ReWire device renders its pair over silence; with none
    // open the channels stay silent.
    std::memset(row->Inputs()[0], 0, size_t(frames) * sizeof(float));
    std::memset(row->Inputs()[1], 0, size_t(frames) * sizeof(float));
    // While an edit holds the clock's lock the events may be changing
    // under it: the device gets no MIDI this block.
    const PluginEventList* events = gEngineLock.load(std::memory_order_relaxed) != kEngineOwnerEdit
                                        ? BuildBlockEvents(node, nullptr, frames, ScheduleReWireEvents)
                                        : nullptr;
    ReWireDriveAudio(node, row->Inputs(), events, frames);
    gains.wet = 32768.0f;
    gains.dry = 0;
    if (rack->chainHead == nullptr) {
      chainOut = row->Inputs();
      chainCount = 2;
      node->halfHasSignal[half] = 1;
    }
  }
  if (rack->chainHead != nullptr) {
    // While an edit holds the clock's lock the events may be changing under
    // it: the instruments get no MIDI this block.
    if (!rewire && rack->takesMidi != 0 && gEngineLock.load(std::memory_order_relaxed) != kEngineOwnerEdit) {
      if (PluginEventList* events = BuildBlockEvents(node, nullptr, frames, CollectSynthTrackEvents)) {
        DeliverChainMidi(events, rack->chainHead, rack->midiEventLists[1], (rack->flags & kRackEditorMidi) != 0);
      }
    }
    node->gainFactor = 1.0f;
    if (!rewire && !(rack->chainAudioInputs == 0 && rack->inputChannels <= 2)) {
      FeedChainInputs(node, rack, ownAudio, gains.inputScale, frames, half, row);
    }
    if (rack->chainAudioInputs == 0) gains.dry = 0;
    // A chain of one input is still fed the whole pair: bypassed, it
    // passes both sides of a stereo track on.
    const int32_t fedChannels = rack->inputChannels == 1 && row->inputCount >= 2 ? 2 : rack->inputChannels;
    uint8_t produced = 0;
    ProcessPluginChain(rack->chainHead, row->Inputs(), row->Outputs(), frames, fedChannels, node, &produced);
    node->halfHasSignal[half] = produced;
  }

  void* result = ownAudio;
  bool rackWrote = false;
  if (renderBuffer != nullptr && node->halfHasSignal[half] != 0) {
    if (ConvertRackOutput(node, chainOut, chainCount, ownAudio, renderBuffer, frames, gains.wet, gains.dry) == noErr) {
      result = renderBuffer;
      rackWrote = true;
    } else {
      PostEngineError(kErrUnimplemented);
      node->halfHasSignal[0] = node->halfHasSignal[1] = 0;
    }
  } else {
    node->halfHasSignal[0] = node->halfHasSignal[1] = 0;
  }
  // The own audio passed on is on the node's own scale, whatever the rack
  // did: the fader brings it to +-1.0 as it does without a rack.
  if (!rackWrote) node->gainFactor = node->levelFactor;
  gEngineContext = outer;
  gEngineBlock = outerBlock;
  return result;
}

OSErr ConvertRackOutput(AudioChannelNode* node, float* const* chain, int32_t chainCount, const void* ownAudio,
                        void* out, int32_t frames, float wet, int32_t dry) {
  const ModeInput in{chain,
                     chainCount,
                     ownAudio,
                     std::clamp(node->channels, 1, 2),
                     node->sampleBits > 16,
                     frames,
                     wet,
                     dry,
                     node->levelFactor * float(dry) / 256.0f,
                     wet / 32768.0f};
  bool clipped = false;
  if (node->rack == nullptr || !ConvertByRenderMode(in, node, node->rack->renderMode, out, &clipped)) {
    return kErrUnimplemented;
  }
  if (clipped) node->clipped = 1;
  return noErr;
}

void ReleaseNodeRack(AudioChannelNode* node) {
  UnbindNodeFromSynthPort(node);
  DisposeSynthNodeEvents(node->synthEvents);
  node->synthEvents = nullptr;
  if (node->rack == nullptr) return;
  // The rack's run ends: its plug-ins stop processing and are switched off.
  SuspendChainPlugins(node->rack->chainHead);
  for (void*& list : node->rack->midiEventLists) {
    if (list != nullptr) TbPointerDispose(list);
    list = nullptr;
  }
  TbPointerDispose(node->rack);
  node->rack = nullptr;
  node->rackChainHead = nullptr;
}

void SetRackEditorMidi(AudioChannelNode* node, int32_t flag) {
  NodeRack* rack = node->rack;
  if (rack == nullptr) return;
  if (flag != 0) rack->flags |= kRackEditorMidi;
  else rack->flags &= uint8_t(~kRackEditorMidi);
}

OSErr SetupNodeRack(AudioChannelNode* node, PluginInstance* chain, uint32_t* outputMask, int32_t* outputs,
                    int32_t inputsWanted, int32_t sampleBits, int32_t pass, void* rewireSource) {
  (void)pass;
  *outputMask = 0;
  *outputs = 0;
  // A node without a chain or a ReWire source plays its own audio: no rack.
  if (chain == nullptr && rewireSource == nullptr) return noErr;
  if (node->rack == nullptr) {
    node->rack = static_cast<NodeRack*>(TbPointerNewZeroed(int32_t(sizeof(NodeRack))));
    if (node->rack == nullptr) return kErrMemFull;
  }
  NodeRack* rack = node->rack;
  rack->chainHead = chain;
  rack->rewireSource = rewireSource;
  node->rackChainHead = chain;
  // The plug-ins learn the driver's rate and block before they report
  // their channels and latency, and are switched on for the run. Some set
  // their latency only while they process their first block: one block of
  // silence lets them tell it before the run is aligned on it.
  if (chain != nullptr && node->sampleRate > 0.0f) {
    const int32_t blockFrames = node->framesPerBlock > 0 ? node->framesPerBlock : chain->blockSize;
    SetChainSampleRateAndBlockSize(chain, node->sampleRate, blockFrames);
    ProcessChainSilentBlock(chain, blockFrames);
  }
  const ChainChannels channels = ReadChainChannels(chain);
  node->pluginLatency = chain != nullptr ? SumChainLatency(chain, false, false) : 0;
  SetRackEditorMidi(node, 0);
  OSErr status = chain != nullptr ? PrepareClapProcessing(chain) : noErr;
  if (status != noErr) return status;
  if (rewireSource != nullptr) {
    rack->flags |= kRackRewireInputs;
    // The ReWire device takes the block's MIDI of the tracks that play it.
    if (node->synthEvents == nullptr) node->synthEvents = NewSynthNodeEvents();
    if (node->synthEvents == nullptr) return kErrMemFull;
    StartReWireBlockClock(node);
  }
  if (chain != nullptr && rewireSource == nullptr) {
    if (node->synthEvents == nullptr) node->synthEvents = NewSynthNodeEvents();
    if (node->synthEvents == nullptr) return kErrMemFull;
    BindNodeToSynthPort(node, chain);
  }
  // A rack with an instance that takes MIDI gets the block's events, and
  // the list its filters gather them into.
  rack->takesMidi = chain != nullptr && rewireSource == nullptr && ChainWantsMidi(chain) != 0 ? 1 : 0;
  if (rack->takesMidi != 0 && rack->midiEventLists[1] == nullptr) {
    rack->midiEventLists[1] = TbPointerNewZeroed(int32_t(sizeof(ChainScratchEvents)));
    if (rack->midiEventLists[1] == nullptr) return kErrMemFull;
  }
  const int32_t chainOutputs = rewireSource != nullptr && chain == nullptr ? 2 : channels.outputs;
  const int32_t inputs = std::min(std::max(channels.inputs, rewireSource != nullptr ? 2 : 0), kRackInputLimit);
  status = EnsureScratchBuffers(std::max(inputs, inputsWanted), chainOutputs, 1, node->core);
  if (status != noErr) return status;
  rack->outputChannels = uint16_t(chainOutputs);
  rack->inputChannels = uint16_t(inputs);
  rack->chainAudioInputs = channels.inputs;
  rack->audioOutputsUsed = std::min(chainOutputs, 2);
  *outputs = rack->audioOutputsUsed;
  *outputMask = rack->audioOutputsUsed == 2 ? 0x3u : rack->audioOutputsUsed == 1 ? 0x1u : 0u;
  const RenderModeInputs modeInputs{rack->audioOutputsUsed,
                                    std::max(node->channels, 1),
                                    sampleBits,
                                    kEngineModePlay,
                                    node->busNumberPlus1 != 0,
                                    false,
                                    channels.firstOutputPairs > 1};
  rack->renderMode = ComputeRenderMode(modeInputs);
  return noErr;
}

void LowerRackOutputChannels(PluginInstance* instance, int32_t outputs) {
  struct Lowering {
    PluginInstance* instance;
    uint16_t outputs;
  } lowering{instance, uint16_t(std::clamp(outputs, 0, int32_t(UINT16_MAX)))};
  if (instance == nullptr) return;
  ForEachAudioChannelNode(
      [](AudioChannelNode* node, void* data) {
        const auto* want = static_cast<const Lowering*>(data);
        NodeRack* rack = node->rack;
        if (rack == nullptr) return 0;
        bool holds = false;
        for (const PluginInstance* p = rack->chainHead; p != nullptr && !holds; p = p->next) holds = p == want->instance;
        // The engine thread reads the count while it renders: fewer channels
        // than its scratch row holds is always safe to read.
        if (holds && want->outputs < __atomic_load_n(&rack->outputChannels, __ATOMIC_RELAXED))
          __atomic_store_n(&rack->outputChannels, want->outputs, __ATOMIC_RELAXED);
        return 0;
      },
      &lowering);
}

void RouteSideChainInputs(AudioChannelNode* node, bool reorder) {
  NodeRack* rack = node->rack;
  if (rack == nullptr || rack->chainHead == nullptr) return;
  bool sideChained = false;
  for (int32_t pair = 0; pair < kSideChainPairs; ++pair) {
    bool preFader = false;
    const int32_t code = ChainSideChainSource(rack->chainHead, pair, &preFader);
    AudioChannelNode* source = nullptr;
    if (code < 0 && -code <= kChannelNodeCount) {
      source = gChannelNodes[-code - 1];
    } else if (code > 0) {
      for (int32_t i = 0; i < gTrackNodeCount && source == nullptr; ++i) {
        AudioChannelNode* other = gTrackNodes[i];
        if (other != nullptr && other != node && other->section == node->section && other->trackIndex == code - 1) {
          source = other;
        }
      }
    }
    node->sideChainSources[pair] = source;
    if (source == nullptr) continue;
    sideChained = true;
    const int32_t bytes = int32_t(node->framesPerBlock) * node->bytesPerFrame * 2;
    if (preFader && source->preFaderCopy == nullptr) {
      source->preFaderCopy = TakeEngineBuffer(size_t(std::max(bytes, 1)));
    } else if (!preFader && source->preFaderCopy != nullptr) {
      FreeEngineBuffer(source->preFaderCopy);
      source->preFaderCopy = nullptr;
    }
    if (reorder) {
      // A source listed after its consumer moves right before it, so that it
      // has rendered when the consumer reads it.
      AudioDriverOps* driver = node->driver;
      AudioChannelNode** link = driver != nullptr ? &driver->nodeList : nullptr;
      bool consumerSeen = false;
      for (int32_t guard = 0; link != nullptr && *link != nullptr && guard < kTrackNodeLimit + kChannelNodeCount;
           ++guard) {
        if (*link == node) consumerSeen = true;
        if (*link == source) {
          if (consumerSeen) {
            *link = source->next;  // unlink, then insert before the consumer
            AudioChannelNode** before = &driver->nodeList;
            while (*before != node) before = &(*before)->next;
            source->next = node;
            *before = source;
            if (gClockNode == node) gClockNode = source;
          }
          break;
        }
        link = &(*link)->next;
      }
    }
  }
  if (!sideChained) return;
  // Every possible source has finished when the final pass renders.
  node->core = 0;
  EnsureScratchBuffers(rack->inputChannels, rack->outputChannels, 1, 0);
}

namespace {

// A frame is moved whole: its channels keep their order.
template <typename Sample, int32_t Channels>
void ReverseFramesOf(Sample* samples, int32_t frames) {
  Sample* low = samples;
  Sample* high = samples + int64_t(frames - 1) * Channels;
  for (; low < high; low += Channels, high -= Channels) {
    for (int32_t c = 0; c < Channels; ++c) std::swap(low[c], high[c]);
  }
}

}  // namespace

void ReverseFrames(void* buffer, int32_t frames, int32_t channels, int32_t bits) {
  if (buffer == nullptr || frames < 2) return;
  if (bits == 16) {
    if (channels == 1) ReverseFramesOf<int16_t, 1>(static_cast<int16_t*>(buffer), frames);
    if (channels == 2) ReverseFramesOf<int16_t, 2>(static_cast<int16_t*>(buffer), frames);
  } else if (bits == 32) {
    if (channels == 1) ReverseFramesOf<int32_t, 1>(static_cast<int32_t*>(buffer), frames);
    if (channels == 2) ReverseFramesOf<int32_t, 2>(static_cast<int32_t*>(buffer), frames);
  } else if (bits > 0 && bits % 8 == 0 && channels > 0 && channels * (bits / 8) <= kReverseFrameBytesMax) {
    // A file's own samples (8, 24 or 64 bits) before their conversion.
    const size_t frameBytes = size_t(channels * (bits / 8));
    uint8_t* low = static_cast<uint8_t*>(buffer);
    uint8_t* high = low + size_t(frames - 1) * frameBytes;
    uint8_t swap[kReverseFrameBytesMax];
    for (; low < high; low += frameBytes, high -= frameBytes) {
      std::memcpy(swap, low, frameBytes);
      std::memcpy(low, high, frameBytes);
      std::memcpy(high, swap, frameBytes);
    }
  }
}
