// Gains, fades and ramps of the fader stage.
#include "audio/fader_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "midi/clock/tick_scheduler.h"
#include "model/fader_law.h"

namespace {

// Turns a level and pan into stereo gains, applies them to 16-bit or float blocks, shapes blocks
// with fades or level ramps, and sums float blocks while measuring peaks. Output is interleaved
// stereo, left first, even from a mono source. Nothing here remembers a fade: the caller holds the
// state byte, passes it to the fade functions and asks NextFadeState for its successor. A level
// ramp follows the gain step, because its factors are relative to the gains already applied. The
// master scale is the one shared value read.
constexpr int32_t kUnityScale = 4096;
constexpr int32_t kPanCentre = 64;

bool FadesOut(uint8_t state) { return state == kFadeOutToSilence || state == kFadeOutToEnd; }
bool FadesIn(uint8_t state) { return state == kFadeIn1 || state == kFadeIn2; }

void ScaleStereoInPlace(float* block, int32_t frames, float leftGain, float rightGain) {
  for (int32_t f = 0; f < frames; ++f) {
    block[2 * f] *= leftGain;
    block[2 * f + 1] *= rightGain;
  }
}

void ScaleStereo(const float* __restrict source, float* __restrict out, int32_t frames, float leftGain,
                 float rightGain) {
  for (int32_t f = 0; f < frames; ++f) {
    out[2 * f] = source[2 * f] * leftGain;
    out[2 * f + 1] = source[2 * f + 1] * rightGain;
  }
}

void SpreadMono(const float* __restrict source, float* __restrict out, int32_t frames, float leftGain,
                float rightGain) {
  for (int32_t f = 0; f < frames; ++f) {
    out[2 * f] = source[f] * leftGain;
    out[2 * f + 1] = source[f] * rightGain;
  }
}

// The 16-bit stage's stereo gains, as the float ones above: every node of
// every block passes here, so the loops must let the compiler take several
// frames at a time.
void GainStereo16InPlace(int16_t* block, int32_t frames, int32_t leftGain, int32_t rightGain) {
  for (int32_t f = 0; f < frames; ++f) {
    // Gains have 15 fraction bits, so 32768 leaves a sample as it is. The shift rounds downwards:
    // -1 at gain 16384 stays -1, while 1 becomes 0.
    block[2 * f] = int16_t((leftGain * block[2 * f]) >> 15);
    block[2 * f + 1] = int16_t((rightGain * block[2 * f + 1]) >> 15);
  }
}

void GainStereo16(const int16_t* __restrict source, int16_t* __restrict out, int32_t frames, int32_t leftGain,
                  int32_t rightGain) {
  for (int32_t f = 0; f < frames; ++f) {
    out[2 * f] = int16_t((leftGain * source[2 * f]) >> 15);
    out[2 * f + 1] = int16_t((rightGain * source[2 * f + 1]) >> 15);
  }
}

}  // namespace

// At centre both sides get the full level; panning only lowers the opposite side. Up to 64 the
// right gain is level * pan / 64, rounded: level 32768 at pan 32 gives 32768 and 16384.
StereoGains PanGains(int32_t level, int32_t pan) {
  const int64_t l = std::max(level, 0);
  const int64_t p = std::min(std::max(pan, 0), 127);
  if (p <= kPanCentre) return {int32_t(l), int32_t((p * l + 32) / 64)};
  // Both factors are non-negative: adding half the divisor rounds halves up.
  const int64_t numerator = l * (127 - p);
  // Right of centre only 63 steps remain, hence the division by 63, doubled to 126 for rounding.
  // Level 100 at pan 96 gives 6263 / 126 = 49; pan 127 gives 0.
  return {int32_t((2 * numerator + 63) / 126), int32_t(l)};
}

// The scale can only lower a level: 2048 halves it, and 4096 or more leaves it unchanged. It is
// loaded once, so the tests and the product agree if another thread changes it.
int32_t ApplyMasterScale(int32_t level) {
  const int32_t scale = gMasterVolumeScale.load(std::memory_order_relaxed);
  if (scale == 0) return 0;
  if (scale >= kUnityScale) return level;
  return int32_t(int64_t(level) * scale / kUnityScale);
}

void FaderSegment16(const int16_t* source, int16_t* out, int32_t frames, int32_t channels, int32_t leftGain,
                    int32_t rightGain) {
  // Equal gains above unity also count as a copy, so they do not amplify.
  const bool copy = leftGain == rightGain && leftGain >= int32_t(kUnityGain);
  const size_t samples = size_t(frames) * 2;
  const bool apart = source + samples <= out || out + samples <= source;
  if (channels >= 2 && (out == source || apart)) {
    if (copy) {
      if (out != source) std::memcpy(out, source, samples * sizeof(int16_t));
    } else if (out == source) {
      GainStereo16InPlace(out, frames, leftGain, rightGain);
    } else {
      GainStereo16(source, out, frames, leftGain, rightGain);
    }
    return;
  }
  // From the end: a mono source may sit at the start of its own output.
  for (int32_t f = frames - 1; f >= 0; --f) {
    // Both samples are read before either is written: for a mono source in place, out[0]
    // overwrites source[0].
    const int32_t sl = channels >= 2 ? source[2 * f] : source[f];
    const int32_t sr = channels >= 2 ? source[2 * f + 1] : source[f];
    out[2 * f] = copy ? int16_t(sl) : int16_t((leftGain * sl) >> 15);
    out[2 * f + 1] = copy ? int16_t(sr) : int16_t((rightGain * sr) >> 15);
  }
}

void FaderSegmentFloat(const float* source, float* out, int32_t frames, int32_t channels, float leftGain,
                       float rightGain) {
  const size_t samples = size_t(frames) * 2;
  // Only exactly 1.0 is a plain copy; larger float gains do amplify.
  if (channels >= 2 && leftGain == 1.0f && rightGain == 1.0f) {
    if (out != source) std::memmove(out, source, samples * sizeof(float));
    return;
  }
  // Each loop below states that its buffers do not overlap, so that the
  // compiler takes four frames at a time; the stage runs for every node of
  // every block.
  if (channels >= 2 && out == source) {
    ScaleStereoInPlace(out, frames, leftGain, rightGain);
  } else if (channels >= 2) {
    // With other gains, a stereo source must be out itself or lie wholly apart from it, as
    // ScaleStereo's restrict pointers require.
    ScaleStereo(source, out, frames, leftGain, rightGain);
  } else if (source + frames <= out || out + samples <= source) {
    SpreadMono(source, out, frames, leftGain, rightGain);
  } else {
    // A mono source at the start of its own output: from the end, so that
    // no frame is overwritten before it is read.
    for (int32_t f = frames - 1; f >= 0; --f) {
      const float s = source[f];
      out[2 * f] = s * leftGain;
      out[2 * f + 1] = s * rightGain;
    }
  }
}

// A range test: it relies on the numeric order of the fade states.
bool FadeStageRuns(uint8_t state) { return state < kFadeSilent1 || state > kFadeEnded; }

uint8_t NextFadeState(uint8_t state) {
  switch (state) {
    case kFadeOutToSilence:
      return kFadeSilent1;
    case kFadeOutToEnd:
    case kFadeCut:
      return kFadeEnded;
    case kFadeSilent1:
    case kFadeSilent2:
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

void FadeBlock16(int16_t* frames, int32_t count, uint8_t state) {
  if (count <= 0 || !(FadesOut(state) || FadesIn(state))) return;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t factor = FadesOut(state) ? count - 1 - k : k;
    // Four frames fade out by 3/4, 2/4, 1/4, 0 and fade in by 0, 1/4, 2/4, 3/4. Counts up to 65536
    // keep the product within 32 bits.
    frames[2 * k] = int16_t(frames[2 * k] * factor / count);
    frames[2 * k + 1] = int16_t(frames[2 * k + 1] * factor / count);
  }
}

// The ramp steps per sample, not per frame: two frames fade out by 0.75, 0.5, 0.25, 0, so right
// sits one step beyond left.
void FadeBlockFloat(float* frames, int32_t count, uint8_t state) {
  if (count <= 0 || !(FadesOut(state) || FadesIn(state))) return;
  const int32_t samples = 2 * count;
  const float step = 1.0f / float(samples);
  for (int32_t k = 0; k < samples; ++k) {
    frames[k] *= float(FadesOut(state) ? samples - 1 - k : k) * step;
  }
}

void LevelRampFloat(float* frames, int32_t count, int32_t rampFromLeft, int32_t rampFromRight, int32_t leftGain,
                    int32_t rightGain) {
  if (count <= 0) return;
  const int32_t from[2] = {rampFromLeft, rampFromRight};
  const int32_t to[2] = {leftGain, rightGain};
  for (int side = 0; side < 2; ++side) {
    // From 16384 to 32768 over four frames the factors are 0.5, 0.625, 0.75, 0.875, and the next
    // block continues at 1. A zero target is replaced by unity to avoid dividing by zero.
    const float r = float(from[side]) / float(to[side] != 0 ? to[side] : int32_t(kUnityGain));
    const float step = (1.0f - r) / float(count);
    for (int32_t t = 0; t < count; ++t) frames[2 * t + side] *= r + float(t) * step;
  }
}

// Peaks are those of the source alone, not of the sum. With copy set, the destination's old
// content is never read.
StereoPeaks SumFloatStereo(const float* source, float* destination, bool* clipped, int32_t frames, bool copy) {
  float peak[2] = {0.0f, 0.0f};
  bool clip = false;
  for (int32_t i = 0; i < 2 * frames; ++i) {
    const float s = source[i];
    peak[i & 1] = std::max(peak[i & 1], std::fabs(s));
    const float y = copy ? s : destination[i] + s;
    // Exactly 1.0 counts as clipped in a sum but not in a copy. Samples are stored unlimited
    // either way.
    clip |= copy ? std::fabs(y) > 1.0f : (y < -1.0f || y >= 1.0f);
    destination[i] = y;
  }
  // The flag is only ever set, so one flag can gather clipping over several calls; the caller
  // clears it.
  if (clip) *clipped = true;
  return {peak[0], peak[1]};
}
