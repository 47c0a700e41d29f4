// Parameter values, their information, names and texts, whatever the
// plug-in's format: each routine checks what every format needs and calls
// the instance's format record (vst2_format.cpp, clap_format.cpp). The one
// road of every value set into a plug-in is SetPluginParameter.
#include "plugins/plugin_parameters.h"

#include "platform/draw/port.h"
#include "platform/status.h"
#include "plugins/clap.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_instance.h"
#include "plugins/vst2_host.h"

// Without an instance there is no range to scale by, so the value comes back still normalised.
float DenormalizeParameter(PluginInstance* instance, int32_t index, float normalised) {
  if (instance == nullptr) return normalised;
  return instance->format->denormalizeParameter(instance, index, normalised);
}

// With no instance or a negative index, the result is the plain value untouched, which may lie
// outside 0 to 1.
float NormalizeParameter(PluginInstance* instance, int32_t index, float plain) {
  if (instance == nullptr || index < 0) return plain;
  return instance->format->normalizeParameter(instance, index, plain);
}

// The 0.0 given for a missing instance or negative index is also an ordinary value, so callers
// can't read it as a failure.
float GetParameterValue(PluginInstance* instance, int32_t index) {
  if (instance == nullptr || index < 0) return 0.0f;
  return instance->format->getParameter(instance, index);
}

OSErr SetPluginParameter(PluginInstance* instance, int32_t index, float normalised, ParameterSource source) {
  if (instance == nullptr || index < 0) return kErrParam;
  const OSErr status = instance->format->setParameter(instance, index, normalised);
  // Marked only once the format has taken the value; the atomic OR leaves bits set by other
  // threads intact.
  if (status == noErr && source == ParameterSource::kAutomation) instance->changedBits.fetch_or(kChangedByAutomation);
  return status;
}

void GetParameterInfo(PluginInstance* instance, int32_t index, ParameterInfo* info) {
  if (info == nullptr) return;
  *info = {kParameterFloat, 0.0f, 1.0f, 0.5f, 0};
  // The format's routine starts from a filled record (float, 0 to 1, default 0.5, no text entry),
  // which also stands when there is no instance.
  if (instance != nullptr) instance->format->getParameterInfo(instance, index, info);
}

void GetParameterName(PluginInstance* instance, int32_t index, char* text) {
  if (text == nullptr) return;
  text[0] = '\0';
  if (instance == nullptr) return;
  // The format's call may leave another drawing port current, so the caller's is put back
  // afterwards.
  TbPort* const port = TbPortCurrentGet();
  instance->format->getParameterName(instance, index, text);
  TbPortCurrentSet(port);
}

// Hidden parameters keep their slot in the table and are marked by an invalid id, so indices don't
// shift. With a count of 3, indices 0 to 2 are looked up and 3 answers false, as does an instance
// without a table.
bool IsHiddenParameter(const PluginInstance* instance, int32_t index) {
  return instance != nullptr && instance->clapParameters != nullptr && index >= 0 &&
         index < instance->clapParameterCount && instance->clapParameters[index].id == CLAP_INVALID_ID;
}

OSErr GetParameterDisplay(PluginInstance* instance, int32_t index, char* text, const float* normalised) {
  if (text == nullptr) return kErrParam;
  // Emptied before the remaining checks, so a refused call still leaves a readable string.
  text[0] = '\0';
  if (instance == nullptr || index < 0) return kErrParam;
  return instance->format->getParameterDisplay(instance, index, text, normalised);
}

intptr_t GetOutputPinProperties(PluginInstance* instance, int32_t pin, void* buffer128) {
  return CallPluginDispatcher(instance, effGetOutputProperties, pin, 0, buffer128, 0.0f);
}
