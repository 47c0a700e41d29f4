// Gains, fades and ramps of the fader stage.
#include "audio/graph/fader_stage.h"

#include <algorithm>
#include <cstring>

#include "audio/graph/channel_node.h"
#include "midi/clock/tick_scheduler.h"
#include "model/fader_law.h"

namespace {

// Unity of the master volume scale alone; the gains have their unity at 0x8000, eight times as
// much, so the two cannot be exchanged.
constexpr int32_t kUnityScale = 4096;
constexpr int32_t kPanCentre = 64;

bool FadesOut(uint8_t state) { return state == kFadeOutToSilence || state == kFadeOutToEnd; }
bool FadesIn(uint8_t state) { return state == kFadeIn1 || state == kFadeIn2; }

// The stage's stereo gains: every node of every block passes here, so each
// loop states that its buffers do not overlap (or are one), and the
// compiler takes several frames at a time.
template <typename Sample>
void GainStereoInPlace(Sample* block, int32_t frames, EngineGain<Sample> leftGain, EngineGain<Sample> rightGain) {
  using Format = EngineFormat<Sample>;
  for (int32_t f = 0; f < frames; ++f) {
    block[2 * f] = Format::Saturate(Format::Scale(block[2 * f], leftGain));
    block[2 * f + 1] = Format::Saturate(Format::Scale(block[2 * f + 1], rightGain));
  }
}

// From a source of `Channels` (1 or 2) into stereo frames apart from it;
// a mono source feeds both sides.
template <int32_t Channels, typename Sample>
void GainInto(const Sample* __restrict source, Sample* __restrict out, int32_t frames, EngineGain<Sample> leftGain,
              EngineGain<Sample> rightGain) {
  using Format = EngineFormat<Sample>;
  for (int32_t f = 0; f < frames; ++f) {
    out[2 * f] = Format::Saturate(Format::Scale(source[Channels * f], leftGain));
    // The index gives f for a mono source and 2f + 1 for a stereo one, so one loop serves both
    // without a branch.
    out[2 * f + 1] = Format::Saturate(Format::Scale(source[Channels * f + Channels - 1], rightGain));
  }
}

}  // namespace

StereoGains PanGains(int32_t level, int32_t pan) {
  const int64_t l = std::max(level, 0);
  const int64_t p = std::min(std::max(pan, 0), 127);
  // The left side keeps the full level here: level 32768 at pan 32 gives 32768 and 16384. The
  // products are 64-bit because a large level times the pan can pass 32 bits.
  if (p <= kPanCentre) return {int32_t(l), int32_t((p * l + 32) / 64)};
  // Both factors are non-negative: adding half the divisor rounds halves up.
  const int64_t numerator = l * (127 - p);
  // Level 32768 at pan 96: the numerator is 32768 x 31 = 1015808, and (2031616 + 63) / 126 gives
  // 16124 on the left. At 127 the left side is 0.
  return {int32_t((2 * numerator + 63) / 126), int32_t(l)};
}

int32_t ApplyMasterScale(int32_t level) {
  // Loaded once, so that the tests and the product all use the same value even if the scale
  // changes meanwhile.
  const int32_t scale = gMasterVolumeScale.load(std::memory_order_relaxed);
  if (scale == 0) return 0;
  if (scale >= kUnityScale) return level;
  return int32_t(int64_t(level) * scale / kUnityScale);
}

void SetNodeFaderGains(AudioChannelNode* node) {
  // With level 32768, centre pan and a master scale of 2048, a track gets 16384 on both sides
  // while an aux bus keeps 32768.
  const bool auxBus = node->busNumberPlus1 != 0 && node->master == 0;
  const StereoGains gains = PanGains(auxBus ? node->level : ApplyMasterScale(node->level), node->pan);
  node->leftGain = gains.left;
  node->rightGain = gains.right;
}

template <typename Sample>
void FaderSegment(const Sample* source, Sample* out, int32_t frames, int32_t channels, EngineGain<Sample> leftGain,
                  EngineGain<Sample> rightGain) {
  using Format = EngineFormat<Sample>;
  // In 16-bit, equal gains of 0x9000 count as a plain copy and do not amplify; unequal ones such
  // as 0x9000 and 0x8000 do scale, and may saturate.
  const bool copy = Format::PassesUnchanged(leftGain, rightGain);
  // Unity scales every sample to itself: the mono paths below copy through it.
  if (copy) leftGain = rightGain = Format::kUnity;
  // Counted in samples, not bytes, for the overlap tests below: memcpy and the restrict pointers
  // of GainInto both need blocks that are wholly apart.
  const size_t samples = size_t(frames) * 2;
  if (channels >= 2 && out == source) {
    if (!copy) GainStereoInPlace(out, frames, leftGain, rightGain);
  } else if (channels >= 2 && (source + samples <= out || out + samples <= source)) {
    if (copy) std::memcpy(out, source, samples * sizeof(Sample));
    else GainInto<2>(source, out, frames, leftGain, rightGain);
  } else if (channels < 2 && (source + frames <= out || out + samples <= source)) {
    GainInto<1>(source, out, frames, leftGain, rightGain);
  } else {
    // A mono source at the start of its own output: from the end, so that
    // no frame is overwritten before it is read.
    for (int32_t f = frames - 1; f >= 0; --f) {
      // Both sides are read before either is written: at frame 0 of a mono block, out[0] is
      // source[0] itself.
      const Sample sl = channels >= 2 ? source[2 * f] : source[f];
      const Sample sr = channels >= 2 ? source[2 * f + 1] : source[f];
      out[2 * f] = Format::Saturate(Format::Scale(sl, leftGain));
      out[2 * f + 1] = Format::Saturate(Format::Scale(sr, rightGain));
    }
  }
}
template void FaderSegment(const int16_t*, int16_t*, int32_t, int32_t, int32_t, int32_t);
template void FaderSegment(const float*, float*, int32_t, int32_t, float, float);

bool FadeStageRuns(uint8_t state) { return state < kFadeSilent1 || state > kFadeEnded; }

// A fade to silence runs 2, 5, 6, 7, 8, one state per block, while a fade to the end goes from 4
// straight to 8. States 0, 8 and 11 hold until something else sets them.
uint8_t NextFadeState(uint8_t state) {
  switch (state) {
    case kFadeOutToSilence:
      return kFadeSilent1;
    case kFadeOutToEnd:
    case kFadeCut:
      return kFadeEnded;
    case kFadeSilent1:
    case kFadeSilent2:
      // Relies on the enum's numbering: 5 leads to 6, and 6 to kFadeCut (7).
      return uint8_t(state + 1);
    case kFadeIn1:
    case kFadeIn2:
      return kFadeSteady;
    case kFadeLevelRamp:
      return kFadeNone;
    default:
      return state;
  }
}

template <typename Sample>
void FadeBlock(Sample* frames, int32_t count, uint8_t state) {
  using Format = EngineFormat<Sample>;
  // The state test matters because the loop treats whatever does not fade out as a fade in.
  if (count <= 0 || !(FadesOut(state) || FadesIn(state))) return;
  const int32_t steps = Format::kFadeStepsPerFrame * count;
  for (int32_t i = 0; i < 2 * count; ++i) {
    // For 4 frames fading out, 16-bit factors are 3, 3, 2, 2, 1, 1, 0, 0 over 4; float factors run
    // 7, 6, ... 0 over 8.
    const int32_t step = i * Format::kFadeStepsPerFrame / 2;
    frames[i] = Format::Faded(frames[i], FadesOut(state) ? steps - 1 - step : step, steps);
  }
}
template void FadeBlock(int16_t*, int32_t, uint8_t);
template void FadeBlock(float*, int32_t, uint8_t);

void LevelRampFloat(float* frames, int32_t count, int32_t rampFromLeft, int32_t rampFromRight, int32_t leftGain,
                    int32_t rightGain) {
  if (count <= 0) return;
  const int32_t from[2] = {rampFromLeft, rampFromRight};
  const int32_t to[2] = {leftGain, rightGain};
  for (int side = 0; side < 2; ++side) {
    // From 16384 to 32768 over 4 frames, r is 0.5 and the factors are 0.5, 0.625, 0.75 and 0.875;
    // the full gain is reached only with the next block. The substitute divisor avoids dividing by
    // zero.
    const float r = float(from[side]) / float(to[side] != 0 ? to[side] : int32_t(kUnityGain));
    const float step = (1.0f - r) / float(count);
    for (int32_t t = 0; t < count; ++t) frames[2 * t + side] *= r + float(t) * step;
  }
}

template <typename Sample>
StereoPeaks<Sample> SumStereo(const Sample* source, Sample* destination, bool* clipped, int32_t frames, bool copy) {
  using Format = EngineFormat<Sample>;
  typename Format::Magnitude peak[2] = {};
  bool clip = false;
  for (int32_t i = 0; i < 2 * frames; ++i) {
    const Sample s = source[i];
    peak[i & 1] = std::max(peak[i & 1], Format::MagnitudeOf(s));
    // A copy never reads the destination, so its old content does not matter. A 16-bit sum is held
    // in 32 bits: 30000 + 10000 stays 40000, is noted as a clip, then is stored as 32767.
    const typename Format::Scaled y = copy ? typename Format::Scaled(s) : Format::Wide(destination[i]) + s;
    // Tested before saturating, since afterwards a 16-bit overflow could no longer be seen. A
    // float sum is flagged too but stored unlimited.
    clip |= Format::SumClips(y, copy);
    destination[i] = Format::Saturate(y);
  }
  if (clip) *clipped = true;
  return {peak[0], peak[1]};
}
template StereoPeaks<int16_t> SumStereo(const int16_t*, int16_t*, bool*, int32_t, bool);
template StereoPeaks<float> SumStereo(const float*, float*, bool*, int32_t, bool);
