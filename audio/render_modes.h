// How a node's plug-in chain outputs and its own audio are mixed and
// converted into its output block: the render mode, computed once when the
// node's rack is set up, and the conversions that need no node record.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The driver kinds whose nodes may group a chain's extra output pairs over
// linked nodes; other kinds widen one-output modes to their stereo forms.
constexpr bool DriverKindGroupsOutputs(int32_t kind) { return kind == 0 || kind == 5 || kind == 7 || kind == 8; }
constexpr int32_t kDriverKindInteger = 3;  // a device that takes integer samples above 16 bits

struct RenderModeInputs {
  int32_t chainOutputs;  // o: chain output channels used, 0 to 2
  int32_t ownChannels;   // s: the node's own channels (at least 1)
  int32_t sampleBits;    // the node's sample bits
  int32_t driverKind;
  bool bus;
  bool floatSource;      // the node's source is 32-bit float
  bool groupedOutputs;   // the chain's first instance has more than one output pin pair
};
// t = o + 2 s - 3; above 16 bits on an integer driver with a non-float
// source +12 (above 24 bits) or +18 (17 to 24), else +6 for float (a bus
// with one chain output turns 6 into 7 and 8 into 11); then +24 for a
// grouping driver's node with grouped outputs, or +3 on other drivers when
// t mod 6 is 1 or 2.
int32_t ComputeRenderMode(const RenderModeInputs& in);
// The channels per frame a mode writes for a node of ownChannels: 1 or 2,
// and for the group modes the first member's own channels.
int32_t RenderModeChannels(int32_t mode, int32_t ownChannels);
// 0 for the modes the engine renders, -4 for any other.
OSErr CheckRenderMode(int32_t mode);

// Mode 0, 16-bit mono: y = sat16(trunc(P x w) + (x x d >> 8)), P the chain's
// float output, w the wet gain, x the own audio and d the dry gain (256 =
// unity). Whether any sample was clamped (the node's clip flag).
bool ConvertChainMono16(const float* chain, const int16_t* own, int16_t* out, int32_t frames, float wet,
                        int32_t dry);
