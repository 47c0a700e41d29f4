// How a node's plug-in chain outputs and its own audio are mixed and
// converted into its output block: the render mode, computed once when the
// node's rack is set up, and the conversions that need no node record.
#pragma once
#include <cstdint>

#include "audio/engine_start.h"
#include "platform/types.h"

// A mode is composed of parts: the sample format picks a block of six
// modes, the layout (chain outputs against the node's own channels) a mode
// within it, and grouping over the node's linked nodes adds a further 24.
// The numbers are what racks hold; they never change.

// The format of the samples a mode writes, as the first mode of its block.
enum class RenderFormat : int32_t {
  kInt16 = 0,
  kFloat = 6,
  kInt32 = 12,     // integer samples above 24 bits: no mode of it is rendered
  kPacked24 = 18,  // 17 to 24 bits: packed big-endian, or 32-bit containers for a stereo pair
};
constexpr int32_t kRenderFormatModes = 6;

// Which channels meet in a mode: t = o + 2 s - 3 for o chain outputs played
// and s own channels. A chain without outputs gives -1 (s 1) or 1 (s 2);
// such a rack never converts a block.
enum class RenderLayout : int32_t {
  kMonoChainMonoOwn = 0,
  kStereoChainMonoOwn = 1,      // written as the chain's stereo pair
  kMonoChainStereoOwn = 2,      // written mono, as the chain
  kStereoChainStereoOwn = 3,
  kStereoChainIntoMonoOwn = 4,  // layout 1 written in the node's own channels
  kMonoChainIntoStereoOwn = 5,  // layout 2 written in the node's own channels
};
constexpr RenderLayout RenderLayoutOf(int32_t chainOutputs, int32_t ownChannels) {
  return RenderLayout(chainOutputs + 2 * ownChannels - 3);
}
// From a layout written as the chain to the one written in the own channels.
constexpr int32_t kIntoOwnChannels =
    int32_t(RenderLayout::kStereoChainIntoMonoOwn) - int32_t(RenderLayout::kStereoChainMonoOwn);

// A node alone, or the first of a group whose members each play one of the
// chain's output pairs.
enum class RenderGrouping : int32_t { kSingle = 0, kGroup = 24 };

constexpr int32_t ComposeRenderMode(RenderFormat format, RenderLayout layout,
                                    RenderGrouping grouping = RenderGrouping::kSingle) {
  return int32_t(format) + int32_t(layout) + int32_t(grouping);
}

// The modes the engine renders, each with what it writes.
constexpr int32_t kRenderModeInt16Mono = ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kMonoChainMonoOwn);
constexpr int32_t kRenderModeInt16StereoChain =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kStereoChainMonoOwn);  // stereo, one own channel
constexpr int32_t kRenderModeInt16MonoChain =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kMonoChainStereoOwn);  // mono, own pair averaged
constexpr int32_t kRenderModeInt16Stereo =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kStereoChainStereoOwn);
constexpr int32_t kRenderModeInt16MonoOwn =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kStereoChainIntoMonoOwn);  // mono, the chain's first
constexpr int32_t kRenderModeInt16StereoOwn =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kMonoChainIntoStereoOwn);  // the chain halved on both
constexpr int32_t kRenderModeFloatMono = ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kMonoChainMonoOwn);
// Float in the node's own channels from the chain's first pair, rendered as
// the float group modes are.
constexpr int32_t kRenderModeFloatOwnChannels =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kStereoChainMonoOwn);
constexpr int32_t kRenderModeFloatMonoChain =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kMonoChainStereoOwn);
constexpr int32_t kRenderModeFloatStereo =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kStereoChainStereoOwn);
constexpr int32_t kRenderModeFloatMonoOwn =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kStereoChainIntoMonoOwn);  // the chain's pair averaged
constexpr int32_t kRenderModeFloatStereoOwn =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kMonoChainIntoStereoOwn);
constexpr int32_t kRenderModePacked24Mono =
    ComposeRenderMode(RenderFormat::kPacked24, RenderLayout::kMonoChainMonoOwn);
constexpr int32_t kRenderModeInt24In32Stereo =
    ComposeRenderMode(RenderFormat::kPacked24, RenderLayout::kStereoChainStereoOwn);
constexpr int32_t kRenderModePacked24MonoOwn =
    ComposeRenderMode(RenderFormat::kPacked24, RenderLayout::kStereoChainIntoMonoOwn);  // the pair averaged
constexpr int32_t kRenderModePacked24StereoOwn =
    ComposeRenderMode(RenderFormat::kPacked24, RenderLayout::kMonoChainIntoStereoOwn);
constexpr int32_t kRenderModeInt16GroupMono =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kStereoChainMonoOwn, RenderGrouping::kGroup);
constexpr int32_t kRenderModeInt16GroupStereo =
    ComposeRenderMode(RenderFormat::kInt16, RenderLayout::kStereoChainStereoOwn, RenderGrouping::kGroup);
constexpr int32_t kRenderModeFloatGroupMono =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kMonoChainMonoOwn, RenderGrouping::kGroup);
constexpr int32_t kRenderModeFloatGroupStereoChain =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kStereoChainMonoOwn, RenderGrouping::kGroup);
constexpr int32_t kRenderModeFloatGroupMonoChain =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kMonoChainStereoOwn, RenderGrouping::kGroup);
constexpr int32_t kRenderModeFloatGroupStereo =
    ComposeRenderMode(RenderFormat::kFloat, RenderLayout::kStereoChainStereoOwn, RenderGrouping::kGroup);

// The engine modes (StartAudioEngine's) whose nodes may group a chain's
// extra output pairs over linked nodes; in the others a layout written as
// the chain is written in the node's own channels instead.
constexpr bool EngineModeGroupsOutputs(int32_t mode) {
  return mode == kEngineModePlay || mode == kEngineModeNoActivity || mode == kEngineModeRenderBusses ||
         mode == kEngineModeJukebox;
}

struct RenderModeInputs {
  int32_t chainOutputs;  // o: chain output channels used, 0 to 2
  int32_t ownChannels;   // s: the node's own channels (at least 1)
  int32_t sampleBits;    // the node's sample bits
  int32_t engineMode;    // kEngineMode...; an offline run writes integers above 16 bits
  bool bus;
  bool floatSource;      // the node's source is 32-bit float
  bool groupedOutputs;   // the chain's first instance has more than one output pin pair
};
// Above 16 bits an offline run of a non-float source writes kInt32 (above
// 24 bits) or kPacked24 (17 to 24), any other float (a bus with one chain
// output writes its own channels: layout 0 becomes 1 and 2 becomes 5). A
// grouping engine mode's node with grouped outputs is a group; elsewhere a
// mode whose place in its block is layout 1 or 2 moves to its own-channels
// layout.
int32_t ComputeRenderMode(const RenderModeInputs& in);
// The channels per frame a mode writes for a node of ownChannels: 1 or 2,
// and for the group modes the first member's own channels.
int32_t RenderModeChannels(int32_t mode, int32_t ownChannels);
// 0 for the modes the engine renders, -4 for any other.
OSErr CheckRenderMode(int32_t mode);

// kRenderModeInt16Mono: y = sat16(trunc(P x w) + (x x d >> 8)), P the chain's
// float output, w the wet gain, x the own audio and d the dry gain (256 =
// unity). Whether any sample was clamped (the node's clip flag).
bool ConvertChainMono16(const float* chain, const int16_t* own, int16_t* out, int32_t frames, float wet,
                        int32_t dry);
