// The VST 2 format's operations: parameters (normalised as the plug-in
// sees them, mapped through the ranges and kinds the user gave in the
// parameter properties), MIDI and audio of a block, latency and the
// editor's closing and rectangle. Every call into the plug-in goes through
// the dispatcher's road or the call guard.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/status.h"
#include "plugins/parameter_scaling.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2_host.h"

namespace {

constexpr const char* kSwitchOn = "On";
constexpr const char* kSwitchOff = "Off";

void CopyText(char* out, const char* text) { std::snprintf(out, kParameterTextSize, "%s", text); }

bool HasProperties(const PluginInstance* instance, int32_t index) {
  return instance->parameterMinimums != nullptr && instance->parameterMaximums != nullptr &&
         instance->parameterKinds != nullptr && index >= 0 && index < instance->parameters;
}

bool NotRounded(const PluginInstance* instance) { return (instance->hostFlags & kHostIntegerParameters) != 0; }

// A plug-in's integer range is input: the text never converts a value that
// no 32-bit integer holds.
int32_t BoundedInteger(double value) {
  if (!(value > double(INT32_MIN))) return INT32_MIN;
  if (!(value < double(INT32_MAX))) return INT32_MAX;
  return int32_t(value);
}

float Denormalize(PluginInstance* instance, int32_t index, float normalised) {
  if (!HasProperties(instance, index)) return normalised;
  const uint32_t kind = instance->parameterKinds[index];
  if (kind == kParameterBoolean) return normalised;
  const float plain =
      float(ScaleIntoRange(instance->parameterMinimums[index], instance->parameterMaximums[index], normalised));
  if (kind != kParameterInteger) return plain;
  return NotRounded(instance) ? std::floor(plain) : std::floor(plain + 0.5f);
}

float Normalize(PluginInstance* instance, int32_t index, float plain) {
  if (!HasProperties(instance, index)) return plain;
  const uint32_t kind = instance->parameterKinds[index];
  if (kind == kParameterBoolean) return plain;
  float value = plain;
  if (kind == kParameterInteger && value > 0.0f && !NotRounded(instance)) value += 0.5f;
  return float(NormaliseInRange(instance->parameterMinimums[index], instance->parameterMaximums[index], value));
}

float GetValue(PluginInstance* instance, int32_t index) {
  AEffect* effect = instance->effect;
  if (effect == nullptr || effect->getParameter == nullptr || index >= instance->parameters) return 0.0f;
  float value = 0.0f;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { value = effect->getParameter(effect, index); });
  return value;
}

bool TakesValue(const PluginInstance* instance, int32_t index) {
  const AEffect* effect = instance->effect;
  return effect != nullptr && effect->setParameter != nullptr && index >= 0 && index < instance->parameters &&
         index < effect->numParams;
}

OSErr SetValue(PluginInstance* instance, int32_t index, float normalised) {
  if (!TakesValue(instance, index)) return kErrParam;
  SetVst2Parameter(instance, normalised, index, ParameterSource::kWindow);
  return noErr;
}

void GetInfo(PluginInstance* instance, int32_t index, ParameterInfo* info) {
  info->textEntry = (instance->hostFlags & kHostParameterText) != 0 ? 1 : 0;
  if (HasProperties(instance, index) && index < instance->effect->numParams) {
    info->kind = instance->parameterKinds[index];
    info->minimum = instance->parameterMinimums[index];
    info->maximum = instance->parameterMaximums[index];
  }
}

void GetName(PluginInstance* instance, int32_t index, char* text) {
  if (index < 0 || index >= instance->parameters) {
    CopyText(text, instance->parameters > 0 ? "[parameter error]" : "[no parameters]");
    return;
  }
  char scratch[kParameterTextSize] = {};
  CallPluginDispatcher(instance, effGetParamName, index, 0, scratch, 0.0f);
  CopyPluginText(text, scratch, sizeof scratch);
}

OSErr GetDisplay(PluginInstance* instance, int32_t index, char* text, const float* normalised) {
  if (index >= instance->parameters) return kErrParam;
  if (normalised != nullptr && HasProperties(instance, index)) {
    const uint32_t kind = instance->parameterKinds[index];
    if (kind == kParameterBoolean) {
      CopyText(text, *normalised >= 0.5f ? kSwitchOn : kSwitchOff);
    } else {
      const double plain = Denormalize(instance, index, *normalised);
      std::snprintf(text, kParameterTextSize, kind == kParameterInteger ? "%7.0f" : "%f", plain);
    }
    return noErr;
  }
  if (normalised != nullptr) {
    VstParameterProperties properties = {};
    if (CallPluginDispatcher(instance, effGetParameterProperties, index, 0, &properties, 0.0f) == 0)
      return kErrFileNotFound;
    if ((properties.flags & kVstParameterUsesIntegerMinMax) != 0) {
      const double width = double(properties.maxInteger) - double(properties.minInteger);
      std::snprintf(text, kParameterTextSize, "%d",
                    BoundedInteger(width * double(*normalised) + double(properties.minInteger)));
      return noErr;
    }
    if ((properties.flags & kVstParameterUsesFloatStep) != 0 || (properties.flags & kVstParameterIsSwitch) == 0)
      return kErrParam;
    CopyText(text, *normalised > 0.5f ? kSwitchOn : kSwitchOff);
    return noErr;
  }
  char scratch[kParameterTextSize] = {};
  CallPluginDispatcher(instance, effGetParamDisplay, index, 0, scratch, 0.0f);
  CopyPluginText(text, scratch, sizeof scratch);
  return noErr;
}

bool ReadyToProcess(const PluginInstance*) { return true; }

void DeliverMidi(PluginInstance* instance, PluginEventList* events) {
  CallPluginDispatcher(instance, effProcessEvents, 0, 0, events, 0.0f, PluginCallLock::kInstance);
}

int32_t ReadLatency(PluginInstance* instance) { return std::max(instance->effect->initialDelay, 0); }

void Process(PluginInstance* instance, float** inputs, float** outputs, int32_t frames, int32_t outputCount) {
  AEffect* effect = instance->effect;
  if (instance->bypassed == 0) CallIntoPlugin(instance, PluginCallLock::kInstance, [&] {
    if ((effect->flags & effFlagsCanReplacing) != 0 && effect->processReplacing != nullptr) {
      effect->processReplacing(effect, inputs, outputs, frames);
    } else {
      const size_t bytes = size_t(std::max(frames, 0)) * sizeof(float);
      for (int32_t c = 0; c < outputCount; ++c) std::memset(outputs[c], 0, bytes);
      // Without the replacing flag the old accumulating form is asked for; a
      // plug-in that leaves it out still gets its replacing call, into the
      // zeroed outputs, rather than a call through a null pointer.
      if (effect->process != nullptr) effect->process(effect, inputs, outputs, frames);
      else if (effect->processReplacing != nullptr) effect->processReplacing(effect, inputs, outputs, frames);
    }
  });
  // Some plug-ins set their latency only once they have processed a block,
  // without telling the host: the user-interface thread reads it again.
  if (ReadLatency(instance) != instance->latency) NotePluginHostChange(effect);
}

// Closing the editor can meet the engine processing the same instance.
void CloseEditor(PluginInstance* instance) {
  CallPluginDispatcher(instance, effEditClose, 0, 0, nullptr, 0.0f, PluginCallLock::kInstance);
}

void Vst2EditorRect(PluginInstance* instance, Rect* rect) {
  ERect* answer = nullptr;
  CallPluginDispatcher(instance, effEditGetRect, 0, 0, &answer, 0.0f);
  if (answer != nullptr) *rect = {answer->top, answer->left, answer->bottom, answer->right};
}

constexpr PluginFormat MakeVst2Format() {
  PluginFormat format{};
  format.denormalizeParameter = Denormalize;
  format.normalizeParameter = Normalize;
  format.getParameter = GetValue;
  format.setParameter = SetValue;
  format.getParameterInfo = GetInfo;
  format.getParameterName = GetName;
  format.getParameterDisplay = GetDisplay;
  format.readyToProcess = ReadyToProcess;
  format.deliverMidi = DeliverMidi;
  format.process = Process;
  format.readLatency = ReadLatency;
  format.closeEditor = CloseEditor;
  format.getEditorRect = Vst2EditorRect;
  return format;
}

}  // namespace

// Off the engine thread under the instance's lock: a plug-in need not take a
// value while it processes. The engine thread is the one that processes, so
// its value never meets a block and it never waits for the lock.
void SetVst2Parameter(PluginInstance* instance, float value, int32_t index, ParameterSource type) {
  if (instance == nullptr) return;
  if (TakesValue(instance, index)) {
    AEffect* effect = instance->effect;
    const PluginCallLock lock = gEngineContext != nullptr ? PluginCallLock::kFree : PluginCallLock::kInstance;
    CallIntoPlugin(instance, lock, [&] { effect->setParameter(effect, index, value); });
  }
  if (type == ParameterSource::kAutomation) instance->changedBits.fetch_or(kChangedByAutomation);
}

const PluginFormat kVst2Format = MakeVst2Format();
