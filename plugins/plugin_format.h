// What differs between the plug-in formats, one record of operations per
// format (VST 2, CLAP), chosen when the instance is made and kept in
// PluginInstance::format: the host-side routines call through it and never
// ask which format an instance is. Every operation that reaches the
// plug-in passes the call guard itself; an instance made from neither
// format has the record of none, whose operations do nothing.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ParameterInfo;
struct PluginInstance;
struct PluginEventList;

struct PluginFormat {
  // Parameters: index from 0, values normalised unless said; the texts go
  // into buffers of kParameterTextSize bytes.
  float (*denormalizeParameter)(PluginInstance* instance, int32_t index, float normalised);
  float (*normalizeParameter)(PluginInstance* instance, int32_t index, float plain);
  float (*getParameter)(PluginInstance* instance, int32_t index);
  // kErrParam when the plug-in has no such parameter or takes no values.
  OSErr (*setParameter)(PluginInstance* instance, int32_t index, float normalised);
  void (*getParameterInfo)(PluginInstance* instance, int32_t index, ParameterInfo* info);
  void (*getParameterName)(PluginInstance* instance, int32_t index, char* text);
  OSErr (*getParameterDisplay)(PluginInstance* instance, int32_t index, char* text, const float* normalised);

  // The engine thread: whether the plug-in processes at all in its state
  // now, one block's MIDI, and one block's audio (outputCount outputs).
  bool (*readyToProcess)(const PluginInstance* instance);
  void (*deliverMidi)(PluginInstance* instance, PluginEventList* events);
  void (*process)(PluginInstance* instance, float** inputs, float** outputs, int32_t frames, int32_t outputCount);
  // The latency in frames the plug-in reports now.
  int32_t (*readLatency)(PluginInstance* instance);

  // The plug-in's own editor.
  void (*closeEditor)(PluginInstance* instance);
  // All zeros when the plug-in gives no rectangle.
  void (*getEditorRect)(PluginInstance* instance, Rect* rect);
};

extern const PluginFormat kVst2Format;
extern const PluginFormat kClapFormat;
extern const PluginFormat kNoPluginFormat;
