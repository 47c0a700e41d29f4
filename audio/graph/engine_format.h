// The engine's two sample formats, each a small policy that the mixing
// stages are written over once: interleaved 16-bit integers with
// fixed-point gains (0x8000 = unity) whose products shift right by 15
// and whose sums saturate, or 32-bit floats on the +-1.0 scale whose gains
// are the fixed-point ones / 32768 and whose sums never clip. A stage
// instantiated for a format does exactly the arithmetic that format has
// always done; nothing here is called through a pointer.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// A fixed-point gain's value on the float engine's scale.
constexpr float kFloatPerGain = 1.0f / 32768.0f;
// The largest peak a node's meter shows, on the 16-bit scale.
constexpr int32_t kMeterPeakLimit = 0x7FFF;

template <typename SampleType>
struct EngineFormat;

template <>
struct EngineFormat<int16_t> {
  using Sample = int16_t;
  using Gain = int32_t;
  // A sample through a gain, before it is stored or added.
  using Scaled = int32_t;
  using Magnitude = int32_t;
  static constexpr Gain kUnity = 0x8000;
  // The fades step once a frame (both sides alike), with integer division.
  static constexpr int32_t kFadeStepsPerFrame = 1;
  // A change of level takes effect at once; only the float engine ramps.
  static constexpr bool kRampsLevel = false;

  // Whether a node of `bits` carries this format.
  static constexpr bool Carries(int32_t bits) { return bits <= 16; }
  // The gain a fixed-point one stands for; the float engine's level factor
  // (`scale`) plays no part here.
  static constexpr Gain FromFixed(int32_t gain, float /*scale*/) { return gain; }
  // Equal gains of unity or more leave the signal as it is.
  static constexpr bool PassesUnchanged(Gain left, Gain right) { return left == right && left >= kUnity; }
  static constexpr Scaled Scale(Sample s, Gain gain) { return (gain * s) >> 15; }
  static constexpr Sample Saturate(Scaled v) { return Sample(std::clamp<Scaled>(v, -32768, 32767)); }
  static constexpr Scaled Wide(Sample s) { return s; }
  static constexpr Sample Add(Sample to, Scaled v) { return Saturate(Wide(to) + v); }
  // Whether a sum (or a copied sample) leaves the format's range.
  static constexpr bool SumClips(Scaled v, bool /*copied*/) { return v != Saturate(v); }
  static constexpr Sample Faded(Sample s, int32_t factor, int32_t steps) { return Sample(s * factor / steps); }
  static Magnitude MagnitudeOf(Sample s) { return std::abs(int32_t(s)); }
  // A peak magnitude as a meter shows it.
  static constexpr int32_t MeterPeak(Magnitude magnitude) { return std::min(magnitude, kMeterPeakLimit); }
};

template <>
struct EngineFormat<float> {
  using Sample = float;
  using Gain = float;
  using Scaled = float;
  using Magnitude = float;
  static constexpr Gain kUnity = 1.0f;
  // The fades step once a sample: over 2n steps for n stereo frames.
  static constexpr int32_t kFadeStepsPerFrame = 2;
  static constexpr bool kRampsLevel = true;

  static constexpr bool Carries(int32_t bits) { return bits > 16; }
  // `scale` is the node's level factor / 32768, or 1 / 32768 alone.
  static constexpr Gain FromFixed(int32_t gain, float scale) { return float(gain) * scale; }
  static constexpr bool PassesUnchanged(Gain left, Gain right) { return left == kUnity && right == kUnity; }
  static constexpr Scaled Scale(Sample s, Gain gain) { return s * gain; }
  static constexpr Sample Saturate(Scaled v) { return v; }
  static constexpr Scaled Wide(Sample s) { return s; }
  static constexpr Sample Add(Sample to, Scaled v) { return to + v; }
  // A copied sample clips above a magnitude of 1.0, a sum outside
  // [-1.0, 1.0).
  static bool SumClips(Scaled v, bool copied) { return copied ? std::fabs(v) > 1.0f : (v < -1.0f || v >= 1.0f); }
  static constexpr Sample Faded(Sample s, int32_t factor, int32_t steps) {
    return s * (float(factor) * (1.0f / float(steps)));
  }
  static Magnitude MagnitudeOf(Sample s) { return std::fabs(s); }
  static int32_t MeterPeak(Magnitude magnitude) {
    return std::min(kMeterPeakLimit, int32_t(std::min(magnitude, 1.0f) * 32768.0f));
  }
};

template <typename Sample>
using EngineGain = typename EngineFormat<Sample>::Gain;

// Calls visit with the format of a node of `bits` (an EngineFormat value,
// whose Sample names the type): the one place a buffer's format is chosen.
template <typename Visit>
decltype(auto) WithEngineFormat(int32_t bits, Visit&& visit) {
  if (EngineFormat<float>::Carries(bits)) return visit(EngineFormat<float>{});
  return visit(EngineFormat<int16_t>{});
}
