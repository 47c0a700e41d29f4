// Render modes of a node's rack.
#include "audio/render/render_modes.h"

#include <algorithm>
#include <iterator>

#include "platform/status.h"

// The numbers are stored in racks and compared by tests: the parts must
// compose them unchanged.
static_assert(kRenderModeInt16Mono == 0 && kRenderModeInt16StereoChain == 1 && kRenderModeInt16MonoChain == 2 &&
              kRenderModeInt16Stereo == 3 && kRenderModeInt16MonoOwn == 4 && kRenderModeInt16StereoOwn == 5);
static_assert(kRenderModeFloatMono == 6 && kRenderModeFloatOwnChannels == 7 && kRenderModeFloatMonoChain == 8 &&
              kRenderModeFloatStereo == 9 && kRenderModeFloatMonoOwn == 10 && kRenderModeFloatStereoOwn == 11);
static_assert(ComposeRenderMode(RenderFormat::kInt32, RenderLayout::kMonoChainMonoOwn) == 12);
static_assert(kRenderModePacked24Mono == 18 && kRenderModeInt24In32Stereo == 21 && kRenderModePacked24MonoOwn == 22 &&
              kRenderModePacked24StereoOwn == 23);
static_assert(kRenderModeInt16GroupMono == 25 && kRenderModeInt16GroupStereo == 27 && kRenderModeFloatGroupMono == 30 &&
              kRenderModeFloatGroupStereoChain == 31 && kRenderModeFloatGroupMonoChain == 32 &&
              kRenderModeFloatGroupStereo == 33);
// The first float mode equals the block size, so a mode's remainder by that size is its layout.
// Adding 3 takes place 1 to 4 and 2 to 5, still inside the same block.
static_assert(RenderLayoutOf(2, 2) == RenderLayout::kStereoChainStereoOwn && kIntoOwnChannels == 3 &&
              int32_t(RenderFormat::kFloat) == kRenderFormatModes);

namespace {

// The 16-bit test comes first, so it wins even for a float source. Above that, only an offline
// engine without a float source gets integers: 24 bits give packed samples, 32 bits give kInt32.
RenderFormat RenderFormatOf(const RenderModeInputs& in) {
  if (in.sampleBits <= 16) return RenderFormat::kInt16;
  if (in.engineMode == kEngineModeOffline && !in.floatSource) {
    return in.sampleBits > 24 ? RenderFormat::kInt32 : RenderFormat::kPacked24;
  }
  return RenderFormat::kFloat;
}

// Layout 1 or 2 at its place in a format's block: written as the chain.
bool WrittenAsChain(int32_t mode) {
  const auto place = RenderLayout(mode % kRenderFormatModes);
  // Zero and negative modes are turned away here; a negative one would leave a negative remainder
  // that matches no layout.
  return mode > 0 && (place == RenderLayout::kStereoChainMonoOwn || place == RenderLayout::kMonoChainStereoOwn);
}

}  // namespace

int32_t ComputeRenderMode(const RenderModeInputs& in) {
  const RenderFormat format = RenderFormatOf(in);
  // A rack that reports no own channels is laid out as mono.
  RenderLayout layout = RenderLayoutOf(in.chainOutputs, std::max(in.ownChannels, 1));
  // Only float busses with a single chain output are moved to another layout. This has to come
  // before composing, because both returns below build the mode from it.
  if (format == RenderFormat::kFloat && in.bus && in.chainOutputs == 1) {
    if (layout == RenderLayout::kMonoChainMonoOwn) layout = RenderLayout::kStereoChainMonoOwn;
    else if (layout == RenderLayout::kMonoChainStereoOwn) layout = RenderLayout::kMonoChainIntoStereoOwn;
  }
  // These engines return early, so their modes never get the shift by kIntoOwnChannels. A bus
  // stays single even when its outputs are marked as grouped.
  if (EngineModeGroupsOutputs(in.engineMode)) {
    const bool grouped = !in.bus && in.groupedOutputs;
    return ComposeRenderMode(format, layout, grouped ? RenderGrouping::kGroup : RenderGrouping::kSingle);
  }
  // Judged on the composed mode, whatever layout and format gave it.
  const int32_t mode = ComposeRenderMode(format, layout);
  // Float mode 7 leaves as 10 and 8 as 11, while 6 and 9 pass unchanged.
  return WrittenAsChain(mode) ? mode + kIntoOwnChannels : mode;
}

int32_t RenderModeChannels(int32_t mode, int32_t ownChannels) {
  switch (mode) {
    case kRenderModeInt16StereoChain:
    case kRenderModeInt16Stereo:
    case kRenderModeInt16StereoOwn:
    case kRenderModeFloatStereo:
    case kRenderModeFloatStereoOwn:
    case kRenderModeInt24In32Stereo:
    case kRenderModePacked24StereoOwn:
    case kRenderModeInt16GroupStereo:
      return 2;
    // The mode number alone does not settle the width here: the caller's count does, held to one
    // or two, so 0 gives 1 and 6 gives 2.
    case kRenderModeFloatOwnChannels:
    case kRenderModeFloatGroupMono:
    case kRenderModeFloatGroupStereoChain:
    case kRenderModeFloatGroupMonoChain:
    case kRenderModeFloatGroupStereo:
      return std::clamp(ownChannels, 1, 2);
    default:
      return 1;
  }
}

// A mode can be composed and still be refused: 12 is a valid number but is absent from the list,
// so it returns kErrUnimplemented.
OSErr CheckRenderMode(int32_t mode) {
  static constexpr int32_t kRendered[] = {
      kRenderModeInt16Mono,        kRenderModeInt16StereoChain,     kRenderModeInt16MonoChain,
      kRenderModeInt16Stereo,      kRenderModeInt16MonoOwn,         kRenderModeInt16StereoOwn,
      kRenderModeFloatMono,        kRenderModeFloatOwnChannels,     kRenderModeFloatMonoChain,
      kRenderModeFloatStereo,      kRenderModeFloatMonoOwn,         kRenderModeFloatStereoOwn,
      kRenderModePacked24Mono,     kRenderModeInt24In32Stereo,      kRenderModePacked24MonoOwn,
      kRenderModePacked24StereoOwn, kRenderModeInt16GroupMono,      kRenderModeInt16GroupStereo,
      kRenderModeFloatGroupMono,   kRenderModeFloatGroupStereoChain, kRenderModeFloatGroupMonoChain,
      kRenderModeFloatGroupStereo};
  return std::find(std::begin(kRendered), std::end(kRendered), mode) != std::end(kRendered) ? noErr
                                                                                            : kErrUnimplemented;
}

// The chain's floats are already on the 16-bit scale, and dry is in 256ths, so 256 keeps the own
// signal at full level. All three buffers must hold the given number of frames.
bool ConvertChainMono16(const float* chain, const int16_t* own, int16_t* out, int32_t frames, float wet,
                        int32_t dry) {
  bool clipped = false;
  for (int32_t i = 0; i < frames; ++i) {
    // A plug-in's output is not trusted to be finite: NaN counts as
    // silence, and anything beyond the 16-bit range clamps like a loud sample.
    float wetSample = chain[i] * wet;
    if (wetSample != wetSample) wetSample = 0.0f;
    // The NaN test must come first, since a clamp lets NaN through and its integer conversion is
    // undefined. The wide limit leaves room for the dry share: 40000 plus -10000 still ends
    // unclipped at 30000.
    wetSample = std::clamp(wetSample, -1.0e6f, 1.0e6f);
    const int64_t y = int64_t(wetSample) + ((int32_t(own[i]) * dry) >> 8);
    const int64_t c = std::clamp<int64_t>(y, -32768, 32767);
    // Once set, the flag stays set for the whole block. A sum of exactly 32767 does not count as
    // clipped, but 32768 does.
    clipped |= c != y;
    out[i] = int16_t(c);
  }
  return clipped;
}
