// The parts of a node's fader stage that work on gains and buffers alone:
// the pan law, the master scale, writing a segment through the fader
// gains, the fades and the level ramp. Gains are 16-bit fixed point,
// 0x8000 = unity; buffers are interleaved stereo out of mono or stereo
// sources.
#pragma once
#include <cstdint>

#include "audio/graph/engine_format.h"

struct AudioChannelNode;

struct StereoGains {
  int32_t left;
  int32_t right;
};

// Negative level and pan count as 0. Up to the centre (64) the right side
// falls to (pan x level + 32) / 64; above it the left side falls to
// level x (127 - pan) / 63, rounded to nearest.
StereoGains PanGains(int32_t level, int32_t pan);
// The level through the master volume's audio scale (4096 = unity): 0 at 0,
// unchanged from 4096 up, else level x scale / 4096 truncated.
int32_t ApplyMasterScale(int32_t level);
// Sets a node's left and right gains from its level and pan. The master's
// scale is in the gains of every track, output and the master bus; an aux
// bus's fader scales returns made of those, so it takes its level alone:
// the master acts once on every path, and a bus at full level passes its
// sum unchanged.
void SetNodeFaderGains(AudioChannelNode* node);

// Writes frames of the source through the gains: gains that pass the
// signal unchanged copy (16-bit: equal gains of unity or more; float: both
// exactly 1.0), others scale each sample (16-bit: (gain x s) >> 15). The
// source may be the output itself, or a mono block at its start.
template <typename Sample>
void FaderSegment(const Sample* source, Sample* out, int32_t frames, int32_t channels, EngineGain<Sample> leftGain,
                  EngineGain<Sample> rightGain);
extern template void FaderSegment(const int16_t*, int16_t*, int32_t, int32_t, int32_t, int32_t);
extern template void FaderSegment(const float*, float*, int32_t, int32_t, float, float);

// Fade states of a node, advanced once per block.
enum FadeState : uint8_t {
  kFadeNone = 0,
  kFadeOutToSilence = 2,
  kFadeOutToEnd = 4,
  kFadeSilent1 = 5,
  kFadeSilent2 = 6,
  kFadeCut = 7,
  kFadeEnded = 8,
  kFadeIn1 = 9,
  kFadeIn2 = 10,
  kFadeSteady = 11,
  kFadeLevelRamp = 13,
};
// Whether the fader stage runs in the state (not in 5 to 8).
bool FadeStageRuns(uint8_t state);
// The state after a block in this one.
uint8_t NextFadeState(uint8_t state);
// The fades over one block of stereo frames; other states leave the block
// alone. 16-bit: fading out, frame k of n is multiplied by (n - 1 - k) / n,
// fading in by k / n (truncated). Float: over the interleaved samples,
// sample k of 2n by (2n - 1 - k) / 2n out, k / 2n in.
template <typename Sample>
void FadeBlock(Sample* frames, int32_t count, uint8_t state);
extern template void FadeBlock(int16_t*, int32_t, uint8_t);
extern template void FadeBlock(float*, int32_t, uint8_t);
// The level ramp: per side r = ramp-from / current gain (ramp-from / 32768
// when the current gain is 0), frame t takes r + t (1 - r) / n.
void LevelRampFloat(float* frames, int32_t count, int32_t rampFromLeft, int32_t rampFromRight, int32_t leftGain,
                    int32_t rightGain);

// The largest magnitude per side of a block, in the format's own terms.
template <typename Sample>
struct StereoPeaks {
  typename EngineFormat<Sample>::Magnitude left;
  typename EngineFormat<Sample>::Magnitude right;
};
// The master bus's sum of one node's stereo block: copied (the first
// contribution) or added into the destination (16-bit: saturated). Returns
// the largest magnitude per side of the node's block; sets *clipped (never
// clears it) when a sum saturated (16-bit), or when a copied float
// sample's magnitude exceeds 1.0 or a summed one lies outside [-1.0, 1.0).
template <typename Sample>
StereoPeaks<Sample> SumStereo(const Sample* source, Sample* destination, bool* clipped, int32_t frames, bool copy);
extern template StereoPeaks<int16_t> SumStereo(const int16_t*, int16_t*, bool*, int32_t, bool);
extern template StereoPeaks<float> SumStereo(const float*, float*, bool*, int32_t, bool);
