// What the effects window, note-editor lanes, remote control and automation
// do with a plug-in without caring whether it is VST 2 or CLAP: parameter
// values, information, names and texts; programs; state chunks; the calls
// that drive the plug-in's own editor; and the host-side parameter
// properties a user gives a VST 2 plug-in, kept in a ".PPP" file.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;
struct PluginListEntry;
struct PluginInstanceSettings;

// Parameter kinds, host-side and reported.
constexpr uint32_t kParameterFloat = 0, kParameterInteger = 1, kParameterBoolean = 2;

struct ParameterInfo {
  uint32_t kind;
  float minimum;
  float maximum;
  float defaultValue;
  uint32_t textEntry;  // 1 when values may be typed as text
};

// Parameters (index from 0; values normalised unless said).
float DenormalizeParameter(PluginInstance* instance, int32_t index, float normalised);
float NormalizeParameter(PluginInstance* instance, int32_t index, float plain);
float GetParameterValue(PluginInstance* instance, int32_t index);
void SetParameterValue(PluginInstance* instance, int32_t index, float normalised);
void QueueClapParameterValue(PluginInstance* instance, int32_t index, float normalised, int32_t type,
                             bool toParameterList);
void SetVst2Parameter(PluginInstance* instance, float value, int32_t index, int32_t type);
void GetParameterInfo(PluginInstance* instance, int32_t index, ParameterInfo* info);
void GetParameterName(PluginInstance* instance, int32_t index, char* text);
OSErr GetParameterDisplay(PluginInstance* instance, int32_t index, char* text, const float* normalised);
intptr_t GetOutputPinProperties(PluginInstance* instance, int32_t pin, void* buffer128);

// Programs and state.
int32_t GetProgram(PluginInstance* instance);
void SetProgram(PluginInstance* instance, int32_t program);
void SetProgramName(PluginInstance* instance, const char* name);
OSErr GetProgramNameIndexed(PluginInstance* instance, char* buffer, int32_t index);
void CheckProgramChanged(PluginInstance* instance, PluginInstanceSettings* settings);
// The state's size in bytes, *data pointing at it (owned by the plug-in for
// VST 2, by the host's stream block for CLAP until the next call); 0 none.
int32_t GetPluginState(PluginInstance* instance, void** data, bool wholeBank);
OSErr SetPluginState(PluginInstance* instance, const void* data, int32_t size, bool wholeBank);

// The plug-in's category asked from a VST 2 plug-in at instantiation.
void MatchPluginCategoryFromVst(PluginListEntry* entry, PluginInstance* instance);

// Parameter properties.
bool EnsureParameterProperties(PluginInstance* instance);
void FreeParameterProperties(PluginInstance* instance);
OSErr AccessParameterPropertyFile(PluginInstance* instance, int32_t count, bool write);
