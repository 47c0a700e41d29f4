// What the effects window, note-editor lanes, remote control and automation
// do with a plug-in without caring whether it is VST 2 or CLAP: parameter
// values, information, names and texts; programs; state chunks; the calls
// that drive the plug-in's own editor; and the host-side parameter
// properties a user gives a VST 2 plug-in, kept in a ".PPP" file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;
struct PluginListEntry;
struct PluginInstanceSettings;

// Parameter kinds, host-side and reported.
constexpr uint32_t kParameterFloat = 0, kParameterInteger = 1, kParameterBoolean = 2;

// Every text these routines write (names, display texts) goes into a buffer
// of this many bytes, NUL included.
constexpr size_t kParameterTextSize = 256;
// Who sets a value: a script step, a window (the effects window, an
// editor lane, remote control) or automation playback, which marks the
// instance changed by automation.
// A stored rack read back sets the values it kept.
enum class ParameterSource : uint8_t { kScript, kWindow, kAutomation, kStoredRack };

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
// The one road of every value set into a plug-in, under the instance's
// lock; kErrParam when the plug-in has no such parameter or takes no
// values.
OSErr SetPluginParameter(PluginInstance* instance, int32_t index, float normalised, ParameterSource source);
// The two steps of a value's road that automation playback takes straight
// from the engine thread, where they neither allocate nor wait for the
// instance's lock (that thread is the one that processes the plug-in).
// CLAP: the event carrying the plain value goes into the parameter-events
// list the next process call hands over (toParameterList), else into the
// user-interface queue (the caller holds its lock); blockOffset is its
// time in that block. A full list on the engine thread drops the value.
void QueueClapParameterValue(PluginInstance* instance, int32_t index, float normalised, ParameterSource type,
                             bool toParameterList, uint32_t blockOffset = 0);
// VST 2: setParameter, when the plug-in has it and the index is below its
// count; a value from automation marks the instance changed for the
// Effects window.
void SetVst2Parameter(PluginInstance* instance, float value, int32_t index, ParameterSource type);
void GetParameterInfo(PluginInstance* instance, int32_t index, ParameterInfo* info);
void GetParameterName(PluginInstance* instance, int32_t index, char* text);
// Whether the plug-in hides the parameter from the user (a CLAP parameter
// flagged hidden); such a parameter is never offered for a choice.
bool IsHiddenParameter(const PluginInstance* instance, int32_t index);
OSErr GetParameterDisplay(PluginInstance* instance, int32_t index, char* text, const float* normalised);
intptr_t GetOutputPinProperties(PluginInstance* instance, int32_t pin, void* buffer128);

// Programs and state.
int32_t GetProgram(PluginInstance* instance);
void SetProgram(PluginInstance* instance, int32_t program);
void SetProgramName(PluginInstance* instance, const char* name);
OSErr GetProgramNameIndexed(PluginInstance* instance, char* buffer, int32_t index);
// The name of the program the plug-in plays now, at most 31 characters into
// a buffer of kParameterTextSize bytes; empty when it names none.
void GetCurrentProgramName(PluginInstance* instance, char* buffer);
void CheckProgramChanged(PluginInstance* instance, PluginInstanceSettings* settings);
// The state's size in bytes, *data pointing at it (owned by the plug-in for
// VST 2, by the host's stream block for CLAP until the next call); 0 none.
int32_t GetPluginState(PluginInstance* instance, void** data, bool wholeBank);
OSErr SetPluginState(PluginInstance* instance, const void* data, int32_t size, bool wholeBank);

// The plug-in's own editor; its window is the windows' (the editor windows
// of windows/plugins/plugin_menus.h), the calls to the plug-in are here.
// Opens the editor into the X11 window parentWindow; the plug-in's answer
// (false: it said no, or its format opens no editor this way).
bool OpenPluginEditor(PluginInstance* instance, uint64_t parentWindow);
// Closes an open editor (effEditClose, the CLAP gui destroyed); the
// instance as the editor windows hold it.
void ClosePluginEditor(void* instance);
void DestroyEditorWindow(PluginInstance* instance);
// All zeros when the plug-in gives no rectangle; the Ordered form has top
// above bottom.
void GetEditorRect(PluginInstance* instance, Rect* rect);
void GetEditorRectOrdered(PluginInstance* instance, Rect* rect);
void SelectEditorPort(PluginInstance* instance);
void EditorIdle(PluginInstance* instance);
void EditorDraw(PluginInstance* instance);
void EditorMouse(PluginInstance* instance, int32_t x, int32_t y);
// The program's key code (letters upper case, navigation keys as their
// character codes); noErr when the plug-in took it, else -9874 and the
// caller passes the key on.
OSErr EditorKey(PluginInstance* instance, int32_t key);
void EditorTop(PluginInstance* instance);
void ClosePlugin(PluginInstance* instance);
// Set while the plug-in's editor handles a mouse press, so that the
// automation side knows the changes come from the user's hand.
extern bool gPluginMouseEditRunning;

// Recording a parameter change into the owner's automation: the target
// names the instance in the owner's automation, index the parameter, time
// kAutomationTimeNow the owner's play position.
constexpr uint32_t kAutomationTimeNow = 0x7FFFFFFF;
void RecordParameterAutomation(PluginInstance* instance, uint32_t target, int32_t index, uint32_t time,
                               float value, bool insertStartEvent);

// The plug-in's category asked from a VST 2 plug-in at instantiation.
void MatchPluginCategoryFromVst(PluginListEntry* entry, PluginInstance* instance);

// Parameter properties.
bool EnsureParameterProperties(PluginInstance* instance);
void FreeParameterProperties(PluginInstance* instance);
OSErr AccessParameterPropertyFile(PluginInstance* instance, int32_t count, bool write);
