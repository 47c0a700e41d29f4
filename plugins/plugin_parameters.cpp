// Parameter values, their information, names and texts, and setting a value
// with the CLAP event queues. VST 2 values are normalised (0 to 1) as the
// plug-in sees them; CLAP plug-ins see plain values, so the host maps them
// through the range the parameter table keeps.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/draw/port.h"
#include "platform/status.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2_host.h"

namespace {

bool IsClap(const PluginInstance* instance) { return instance->effect == nullptr && instance->clapPlugin != nullptr; }

// The params extension, only when every function the host calls is there.
const clap_plugin_params* ClapParams(const PluginInstance* instance) {
  if (instance == nullptr || instance->clapPlugin == nullptr) return nullptr;
  const auto* params = static_cast<const clap_plugin_params*>(instance->extParams);
  if (params == nullptr || params->get_info == nullptr || params->get_value == nullptr) return nullptr;
  return params;
}

const ClapParameterEntry* ClapTableRow(const PluginInstance* instance, int32_t index) {
  if (instance->clapParameters == nullptr || index < 0 || index >= instance->clapParameterCount) return nullptr;
  return &instance->clapParameters[index];
}

bool GetClapInfo(const PluginInstance* instance, int32_t index, clap_param_info* info) {
  const clap_plugin_params* params = ClapParams(instance);
  if (params == nullptr || index < 0) return false;
  std::memset(info, 0, sizeof *info);
  if (!params->get_info(instance->clapPlugin, uint32_t(index), info)) return false;
  info->name[sizeof info->name - 1] = '\0';
  return true;
}

// The parameter's id: the table's when it has the row, else get_info's.
bool ClapParameterId(const PluginInstance* instance, int32_t index, uint32_t* id, void** cookie) {
  if (const ClapParameterEntry* row = ClapTableRow(instance, index)) {
    *id = row->id;
    *cookie = row->cookie;
    return true;
  }
  clap_param_info info;
  if (!GetClapInfo(instance, index, &info)) return false;
  *id = info.id;
  *cookie = info.cookie;
  return true;
}

bool HasProperties(const PluginInstance* instance, int32_t index) {
  return instance->parameterMinimums != nullptr && instance->parameterMaximums != nullptr &&
         instance->parameterKinds != nullptr && index >= 0 && index < instance->parameters;
}

bool NotRounded(const PluginInstance* instance) { return (instance->hostFlags & kHostIntegerParameters) != 0; }

void CopyText(char* out, const char* text) {
  std::snprintf(out, kParameterTextSize, "%s", text);
}

// The plug-in writes into a scratch buffer larger than the interface allows,
// as real plug-ins overrun it, and the caller gets it bounded.
void CopyPluginText(char* out, const char* scratch, size_t scratchSize) {
  const size_t length = strnlen(scratch, scratchSize - 1);
  const size_t kept = length < kParameterTextSize ? length : kParameterTextSize - 1;
  std::memcpy(out, scratch, kept);
  out[kept] = '\0';
}

bool ClapIsActive(const PluginInstance* instance) {
  return instance->clapState >= kClapActive && instance->clapState <= kClapStopRequested;
}

// The user-interface queue's lock: the engine only ever tries it, so the
// wait here is no longer than one block's copy.
void TakeQueueLock(PluginInstance* instance) {
  int32_t expected = 0;
  while (!instance->queueLock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
    expected = 0;
    std::this_thread::yield();
  }
}
void ReleaseQueueLock(PluginInstance* instance) { instance->queueLock.store(0, std::memory_order_release); }

double ScaleIntoRange(double minimum, double maximum, double normalised) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return normalised;
  return (maximum - minimum) * normalised + minimum;
}

double NormaliseInRange(double minimum, double maximum, double plain) {
  const double width = maximum - minimum;
  if (!std::isfinite(width) || width == 0.0) return 0.0;
  return (plain - minimum) / width;
}

// A plug-in's integer range is input: the text never converts a value that
// no 32-bit integer holds.
int32_t BoundedInteger(double value) {
  if (!(value > double(INT32_MIN))) return INT32_MIN;
  if (!(value < double(INT32_MAX))) return INT32_MAX;
  return int32_t(value);
}

constexpr const char* kSwitchOn = "On";
constexpr const char* kSwitchOff = "Off";

}  // namespace

float DenormalizeParameter(PluginInstance* instance, int32_t index, float normalised) {
  if (instance == nullptr) return normalised;
  if (IsClap(instance)) {
    clap_param_info info;
    if (!GetClapInfo(instance, index, &info)) return normalised;
    return float(ScaleIntoRange(info.min_value, info.max_value, normalised));
  }
  if (!HasProperties(instance, index)) return normalised;
  const uint32_t kind = instance->parameterKinds[index];
  if (kind == kParameterBoolean) return normalised;
  const float plain =
      float(ScaleIntoRange(instance->parameterMinimums[index], instance->parameterMaximums[index], normalised));
  if (kind != kParameterInteger) return plain;
  return NotRounded(instance) ? std::floor(plain) : std::floor(plain + 0.5f);
}

float NormalizeParameter(PluginInstance* instance, int32_t index, float plain) {
  if (instance == nullptr || index < 0) return plain;
  if (instance->effect == nullptr) {
    clap_param_info info;
    if (!GetClapInfo(instance, index, &info)) return 0.0f;
    return float(NormaliseInRange(info.min_value, info.max_value, plain));
  }
  if (!HasProperties(instance, index)) return plain;
  const uint32_t kind = instance->parameterKinds[index];
  if (kind == kParameterBoolean) return plain;
  float value = plain;
  if (kind == kParameterInteger && value > 0.0f && !NotRounded(instance)) value += 0.5f;
  return float(NormaliseInRange(instance->parameterMinimums[index], instance->parameterMaximums[index], value));
}

float GetParameterValue(PluginInstance* instance, int32_t index) {
  if (instance == nullptr || index < 0) return 0.0f;
  if (IsClap(instance)) {
    uint32_t id = 0;
    void* cookie = nullptr;
    double value = 0.0;
    if (!ClapParameterId(instance, index, &id, &cookie)) return 0.0f;
    if (!ClapParams(instance)->get_value(instance->clapPlugin, id, &value)) return 0.0f;
    return float(value);
  }
  AEffect* effect = instance->effect;
  if (effect == nullptr || effect->getParameter == nullptr || index >= instance->parameters) return 0.0f;
  return effect->getParameter(effect, index);
}

void SetVst2Parameter(PluginInstance* instance, float value, int32_t index, int32_t type) {
  if (instance == nullptr) return;
  AEffect* effect = instance->effect;
  if (effect == nullptr || effect->setParameter == nullptr || index < 0 || index >= effect->numParams) return;
  PluginInstance* const outer = gPluginTlsIndex;
  gPluginTlsIndex = instance;
  effect->setParameter(effect, index, value);
  gPluginTlsIndex = outer;
  if (type == kParameterSetByAutomation) instance->changedBits |= kChangedByAutomation;
}

void QueueClapParameterValue(PluginInstance* instance, int32_t index, float normalised, int32_t type,
                             bool toParameterList) {
  if (instance == nullptr) return;
  if (const ClapParameterEntry* row = ClapTableRow(instance, index); row != nullptr && row->id != CLAP_INVALID_ID) {
    clap_event_param_value event = {};
    event.header.size = sizeof event;
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.header.flags = 0;
    event.param_id = row->id;
    event.cookie = row->cookie;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = ScaleIntoRange(row->minimum, row->maximum, normalised);
    ClapEventList* list = toParameterList ? &instance->parameterEvents : instance->uiQueue;
    if (list != nullptr) list->push(&event.header);
  }
  SetVst2Parameter(instance, normalised, index, type);
}

void SetParameterValue(PluginInstance* instance, int32_t index, float normalised) {
  if (instance == nullptr || index < 0) return;
  if (IsClap(instance)) {
    if (index >= instance->clapParameterCount) return;
    if (!ClapIsActive(instance)) {
      QueueClapParameterValue(instance, index, normalised, kParameterSetByUser, true);
      const auto* params = static_cast<const clap_plugin_params*>(instance->extParams);
      if (params != nullptr && params->flush != nullptr)
        params->flush(instance->clapPlugin, instance->parameterEvents.Input(), instance->outputEvents.Output());
      instance->parameterEvents.clear();
      instance->outputEvents.clear();
    } else if (instance->uiQueue != nullptr) {
      TakeQueueLock(instance);
      QueueClapParameterValue(instance, index, normalised, kParameterSetByUser, false);
      ReleaseQueueLock(instance);
    }
    // With a gui of its own the plug-in hears nothing while it processes.
    return;
  }
  if (index >= instance->parameters) return;
  SetVst2Parameter(instance, normalised, index, kParameterSetByUser);
}

void GetParameterInfo(PluginInstance* instance, int32_t index, ParameterInfo* info) {
  if (info == nullptr) return;
  *info = {kParameterFloat, 0.0f, 1.0f, 0.5f, 0};
  if (instance == nullptr) return;
  if (IsClap(instance)) {
    clap_param_info clap;
    if (index < instance->clapParameterCount && GetClapInfo(instance, index, &clap)) {
      info->minimum = float(clap.min_value);
      info->maximum = float(clap.max_value);
      info->defaultValue = float(clap.default_value);
      if ((clap.flags & CLAP_PARAM_IS_STEPPED) != 0)
        info->kind = clap.min_value == 0.0 && clap.max_value == 1.0 ? kParameterBoolean : kParameterInteger;
    }
    return;
  }
  if (instance->effect == nullptr) return;
  info->textEntry = (instance->hostFlags & kHostParameterText) != 0 ? 1 : 0;
  if (HasProperties(instance, index) && index < instance->effect->numParams) {
    info->kind = instance->parameterKinds[index];
    info->minimum = instance->parameterMinimums[index];
    info->maximum = instance->parameterMaximums[index];
  }
}

void GetParameterName(PluginInstance* instance, int32_t index, char* text) {
  if (text == nullptr) return;
  text[0] = '\0';
  if (instance == nullptr) return;
  TbPort* const port = TbPortCurrentGet();
  if (IsClap(instance)) {
    clap_param_info info;
    if (GetClapInfo(instance, index, &info)) CopyPluginText(text, info.name, sizeof info.name);
  } else if (index >= 0 && index < instance->parameters) {
    char scratch[kParameterTextSize] = {};
    CallPluginDispatcher(instance, effGetParamName, index, 0, scratch, 0.0f);
    CopyPluginText(text, scratch, sizeof scratch);
  } else {
    CopyText(text, instance->parameters > 0 ? "[parameter error]" : "[no parameters]");
  }
  TbPortCurrentSet(port);
}

OSErr GetParameterDisplay(PluginInstance* instance, int32_t index, char* text, const float* normalised) {
  if (text == nullptr) return kErrParam;
  text[0] = '\0';
  if (instance == nullptr || index < 0) return kErrParam;
  if (IsClap(instance)) {
    if (index >= instance->clapParameterCount) return kErrParam;
    clap_param_info info;
    if (!GetClapInfo(instance, index, &info)) return kErrParam;
    double value = 0.0;
    if (normalised != nullptr)
      value = *normalised;
    else
      ClapParams(instance)->get_value(instance->clapPlugin, info.id, &value);
    if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0) value = std::round(value);
    const clap_plugin_params* params = ClapParams(instance);
    char scratch[256] = {};
    if (params->value_to_text != nullptr &&
        params->value_to_text(instance->clapPlugin, info.id, value, scratch, sizeof scratch)) {
      CopyPluginText(text, scratch, sizeof scratch);
    } else {
      std::snprintf(text, kParameterTextSize, "%.5f", value);
    }
    return noErr;
  }
  if (index >= instance->parameters) return kErrParam;
  if (normalised != nullptr && HasProperties(instance, index)) {
    const uint32_t kind = instance->parameterKinds[index];
    if (kind == kParameterBoolean) {
      CopyText(text, *normalised >= 0.5f ? kSwitchOn : kSwitchOff);
    } else {
      const double plain = DenormalizeParameter(instance, index, *normalised);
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

intptr_t GetOutputPinProperties(PluginInstance* instance, int32_t pin, void* buffer128) {
  return CallPluginDispatcher(instance, effGetOutputProperties, pin, 0, buffer128, 0.0f);
}
