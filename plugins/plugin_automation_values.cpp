// Automation playing a plug-in's parameters and the rack's own levels. It
// runs on the engine thread in the fader stage, after the block's rack has
// run, so a value is heard from the rack's next block; it also runs when a
// run starts, on the thread that starts it, to put every automated value in
// force at the start position.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"

namespace {

// Unity is 256 on the dry level's 16-bit scale.
constexpr float kDryUnity = 256.0f;
// The wet level is kept on the 16-bit sample scale, the input scale as its
// inverse.
constexpr float kSampleScale = 32768.0f;

void MarkChanged(PluginInstance* instance, uint8_t bits) { instance->changedBits.fetch_or(bits); }

// Bypass switches the plug-in off and on only when it changes: switching a
// plug-in on again clears what it holds (a reverb's tail, a delay's line),
// which a list of equal values would otherwise do at each of its events.
void SetBypassFromAutomation(PluginInstance* instance, bool bypassed) {
  if ((instance->bypassed.load() != 0) != bypassed) SetPluginBypass(instance, bypassed, kBypassMarkChanged);
  else
    MarkChanged(instance, kChangedBypass);
}

}  // namespace

void SetPluginAutomationValue(PluginInstance* instance, int32_t parameter, float value, int32_t framesLeft) {
  // A damaged song may hold any bits here; none of them reaches the plug-in
  // or the rack's levels as anything but a number in range.
  if (instance == nullptr || !std::isfinite(value)) return;
  const float level = std::max(value, 0.0f);
  switch (parameter) {
    case kParamBypass:
      SetBypassFromAutomation(instance, value >= 0.5f);
      return;
    case kParamWetGain:
      instance->floatToInt = level * kSampleScale;
      MarkChanged(instance, kChangedWet);
      return;
    case kParamDryGain:
      instance->dryGain = uint16_t(std::min(level * kDryUnity, float(UINT16_MAX)));
      MarkChanged(instance, kChangedDry);
      return;
    case kParamInputScale:
      instance->intToFloat = level / kSampleScale;
      MarkChanged(instance, kChangedSend);
      return;
    default:
      break;
  }
  if (parameter < 0) return;
  const float normalised = std::min(level, 1.0f);
  if (instance->clapPlugin != nullptr && (gEngineContext != nullptr || instance->clapState == kClapActive)) {
    // The engine's own block, or a run's start: a node's rack is given its
    // values while the node is set up, before its first block, and an
    // active plug-in can be given them no other way before it processes.
    QueueClapParameterValue(instance, parameter, normalised, ParameterSource::kAutomation, true,
                            uint32_t(std::max(framesLeft, 0)));
  } else if (gEngineContext == nullptr) {
    // Off the engine thread the plug-in may be processing elsewhere: the
    // value takes the road of every other value.
    SetPluginParameter(instance, parameter, normalised, ParameterSource::kAutomation);
  } else {
    SetVst2Parameter(instance, normalised, parameter, ParameterSource::kAutomation);
  }
}
