// Render modes of a node's rack.
#include "audio/render_modes.h"

#include <algorithm>
#include <iterator>

#include "platform/status.h"

// Picks the number that selects a node's mixing conversion: outputs and channels give the base,
// then format and driver kind shift it. The result isn't checked here; CheckRenderMode rejects
// combinations without a conversion, such as 12 from one output, mono, 32-bit integer.
int32_t ComputeRenderMode(const RenderModeInputs& in) {
  const int32_t s = std::max(in.ownChannels, 1);
  int32_t t = in.chainOutputs + 2 * s - 3;
  if (in.sampleBits > 16) {
    if (in.driverKind == kDriverKindInteger && !in.floatSource) {
      t += in.sampleBits > 24 ? 12 : 18;
    } else {
      t += 6;
      if (in.bus && in.chainOutputs == 1) {
        if (t == 6) t = 7;
        else if (t == 8) t = 11;
      }
    }
  }
  if (DriverKindGroupsOutputs(in.driverKind)) {
    if (!in.bus && in.groupedOutputs) t += 24;
  } else if (t > 0 && (t % 6 == 1 || t % 6 == 2)) {
    // Two outputs on a mono 16-bit node give 2 + 2 - 3 = 1, which becomes 4 here.
    t += 3;
  }
  return t;
}

int32_t RenderModeChannels(int32_t mode, int32_t ownChannels) {
  switch (mode) {
    case 1: case 3: case 5: case 9: case 11: case 21: case 23: case 27:
      return 2;
    case 7: case 30: case 31: case 32: case 33:
      // These modes keep the node's own width, limited to one or two channels.
      return std::clamp(ownChannels, 1, 2);
    default:
      return 1;
  }
}

OSErr CheckRenderMode(int32_t mode) {
  static constexpr int32_t kRendered[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 21, 22, 23, 25, 27, 30, 31, 32, 33};
  return std::find(std::begin(kRendered), std::end(kRendered), mode) != std::end(kRendered) ? noErr
                                                                                            : kErrUnimplemented;
}

bool ConvertChainMono16(const float* chain, const int16_t* own, int16_t* out, int32_t frames, float wet,
                        int32_t dry) {
  bool clipped = false;
  for (int32_t i = 0; i < frames; ++i) {
    // A plug-in's output is not trusted to be finite: NaN counts as
    // silence, and anything beyond the 16-bit range clamps like a loud sample.
    float wetSample = chain[i] * wet;
    // Must precede the clamp, which lets NaN through; the clamp then keeps the integer cast
    // defined.
    if (wetSample != wetSample) wetSample = 0.0f;
    wetSample = std::clamp(wetSample, -1.0e6f, 1.0e6f);
    // Wet truncates toward zero but the dry shift rounds down: 500.0 wet, own -3 and dry 128 give
    // 500 - 2 = 498.
    const int64_t y = int64_t(wetSample) + ((int32_t(own[i]) * dry) >> 8);
    const int64_t c = std::clamp<int64_t>(y, -32768, 32767);
    clipped |= c != y;
    out[i] = int16_t(c);
  }
  return clipped;
}
