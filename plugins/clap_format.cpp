// The CLAP format's operations. CLAP plug-ins see plain parameter values,
// so the host maps the normalised ones through the range the parameter
// table keeps; a value set while the plug-in is inactive is flushed to it
// at once, one set while it processes waits in the user-interface queue
// for the next block. Every call into the plug-in passes the call guard.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/status.h"
#include "plugins/clap_event_list.h"
#include "plugins/clap_host.h"
#include "plugins/parameter_scaling.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_processing.h"

namespace {

// The params extension, only when every function the host calls is there.
const clap_plugin_params* ClapParams(const PluginInstance* instance) {
  // Null also when there is no plug-in. get_info and get_value are the required pair;
  // value_to_text and flush are optional and tested where they are used.
  if (instance->clapPlugin == nullptr) return nullptr;
  const auto* params = static_cast<const clap_plugin_params*>(instance->extParams);
  if (params == nullptr || params->get_info == nullptr || params->get_value == nullptr) return nullptr;
  return params;
}

const ClapParameterEntry* ClapTableRow(const PluginInstance* instance, int32_t index) {
  // Null for a negative index, one past the table or a missing table, so callers need only test
  // the pointer.
  if (instance->clapParameters == nullptr || index < 0 || index >= instance->clapParameterCount) return nullptr;
  return &instance->clapParameters[index];
}

bool GetClapInfo(PluginInstance* instance, int32_t index, clap_param_info* info) {
  const clap_plugin_params* params = ClapParams(instance);
  if (params == nullptr || index < 0) return false;
  // Cleared first, so that fields the plug-in does not write read as zero instead of stack
  // contents.
  std::memset(info, 0, sizeof *info);
  bool known = false;
  CallIntoPlugin(instance, PluginCallLock::kFree,
                 [&] { known = params->get_info(instance->clapPlugin, uint32_t(index), info); });
  // The name is terminated here because a plug-in may fill the whole array, and later readers
  // treat it as a C string.
  info->name[sizeof info->name - 1] = '\0';
  return known;
}

// The parameter's id: the table's when it has the row, else get_info's.
bool ClapParameterId(PluginInstance* instance, int32_t index, uint32_t* id, void** cookie) {
  // The table saves a call into the plug-in. The cookie travels with the id because CLAP lets the
  // plug-in use it to find its parameter quickly.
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

bool ReadClapValue(PluginInstance* instance, uint32_t id, double* value) {
  bool read = false;
  CallIntoPlugin(instance, PluginCallLock::kFree,
                 [&] { read = ClapParams(instance)->get_value(instance->clapPlugin, id, value); });
  return read;
}

// A range test that rests on the numeric order of the states; a new state must be placed with this
// test and the one in TeardownClapPlugin in mind.
bool ClapIsActive(const PluginInstance* instance) { return instance->clapState >= kClapActive && instance->clapState <= kClapStopRequested; }

// The user-interface queue's lock: the engine only ever tries it, so the
// wait here is no longer than one block's copy.
void TakeQueueLock(PluginInstance* instance) {
  int32_t expected = 0;
  while (!instance->queueLock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
    // A failed exchange writes the value it found, 1, into expected. Without the reset the next
    // try would exchange 1 for 1 and succeed while the other thread still holds the lock.
    expected = 0;
    std::this_thread::yield();
  }
}
// The release store pairs with the acquire in the taking exchange, so the next holder sees the
// queue's contents complete.
void ReleaseQueueLock(PluginInstance* instance) { instance->queueLock.store(0, std::memory_order_release); }

float Denormalize(PluginInstance* instance, int32_t index, float normalised) {
  clap_param_info info;
  // Without the parameter's range the value is returned unscaled, whereas Normalize answers 0 in
  // the same case.
  if (!GetClapInfo(instance, index, &info)) return normalised;
  return float(ScaleIntoRange(info.min_value, info.max_value, normalised));
}

float Normalize(PluginInstance* instance, int32_t index, float plain) {
  clap_param_info info;
  if (!GetClapInfo(instance, index, &info)) return 0.0f;
  return float(NormaliseInRange(info.min_value, info.max_value, plain));
}

float GetValue(PluginInstance* instance, int32_t index) {
  uint32_t id = 0;
  void* cookie = nullptr;
  double value = 0.0;
  // A plug-in that cannot report the value gives 0, the same as a parameter that really is at 0;
  // callers cannot tell the two apart.
  if (!ClapParameterId(instance, index, &id, &cookie) || !ReadClapValue(instance, id, &value)) return 0.0f;
  return float(value);
}

OSErr SetValue(PluginInstance* instance, int32_t index, float normalised) {
  if (index >= instance->clapParameterCount) return kErrParam;
  // An inactive plug-in gets no process call to carry the value, so it is put in the parameter
  // list and flushed at once.
  if (!ClapIsActive(instance)) {
    QueueClapParameterValue(instance, index, normalised, ParameterSource::kWindow, true);
    const auto* params = static_cast<const clap_plugin_params*>(instance->extParams);
    if (params != nullptr && params->flush != nullptr) {
      CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
        params->flush(instance->clapPlugin, instance->records->parameterEvents.Input(),
                      instance->records->outputEvents.Output());
      });
    }
    // Cleared after the flush so that the value is not sent a second time with the first block.
    // What the plug-in put out during the flush is dropped as well.
    instance->records->parameterEvents.clear();
    instance->records->outputEvents.clear();
  } else if (instance->uiQueue != nullptr) {
    // The lock covers only the queueing. While it is held, the engine's merge leaves the queue
    // alone and picks it up in a later block.
    TakeQueueLock(instance);
    QueueClapParameterValue(instance, index, normalised, ParameterSource::kWindow, false);
    ReleaseQueueLock(instance);
  }
  // With a gui of its own the plug-in hears nothing while it processes.
  return noErr;
}

void GetInfo(PluginInstance* instance, int32_t index, ParameterInfo* info) {
  clap_param_info clap;
  // On failure the caller's record is left untouched, so it must hold usable defaults beforehand.
  if (index >= instance->clapParameterCount || !GetClapInfo(instance, index, &clap)) return;
  info->minimum = float(clap.min_value);
  info->maximum = float(clap.max_value);
  info->defaultValue = float(clap.default_value);
  // A stepped range of exactly 0 to 1 is a switch; one of 0 to 5 is an integer. For a parameter
  // without steps the kind stays what the caller set.
  if ((clap.flags & CLAP_PARAM_IS_STEPPED) != 0)
    info->kind = clap.min_value == 0.0 && clap.max_value == 1.0 ? kParameterBoolean : kParameterInteger;
}

void GetName(PluginInstance* instance, int32_t index, char* text) {
  clap_param_info info;
  if (GetClapInfo(instance, index, &info)) CopyPluginText(text, info.name, sizeof info.name);
}

OSErr GetDisplay(PluginInstance* instance, int32_t index, char* text, const float* normalised) {
  if (index >= instance->clapParameterCount) return kErrParam;
  clap_param_info info;
  if (!GetClapInfo(instance, index, &info)) return kErrParam;
  double value = 0.0;
  if (normalised != nullptr)
    value = *normalised;
  else
    ReadClapValue(instance, info.id, &value);
  // A stepped parameter is shown as the whole step it stands for, so 2.7 is formatted as 3.
  if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0) value = std::round(value);
  // Cannot be null here: GetClapInfo has just succeeded, and it does so only with the extension
  // present.
  const clap_plugin_params* params = ClapParams(instance);
  char scratch[256] = {};
  bool written = false;
  if (params->value_to_text != nullptr) {
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
      written = params->value_to_text(instance->clapPlugin, info.id, value, scratch, sizeof scratch);
    });
  }
  // Without a text from the plug-in the number itself is shown with five decimals, 0.25 as
  // "0.25000".
  if (written)
    CopyPluginText(text, scratch, sizeof scratch);
  else
    std::snprintf(text, kParameterTextSize, "%.5f", value);
  return noErr;
}

// kClapActive counts as ready because the first process call is what moves the plug-in from active
// to processing; leaving it out would keep processing from ever starting.
bool ReadyToProcess(const PluginInstance* instance) { return instance->clapState == kClapActive || instance->clapState == kClapProcessing; }

// The engine thread owns the CLAP lists between process calls.
void DeliverMidi(PluginInstance* instance, PluginEventList* events) { ConvertEventsForClap(instance, events); }

void Process(PluginInstance* instance, float** inputs, float** outputs, int32_t frames, int32_t) {
  const size_t bytes = size_t(std::max(frames, 0)) * sizeof(float);
  // The instance lock is held for the whole block, the same lock CloseEditor takes, so the gui is
  // not closed in the middle of a block.
  CallIntoPlugin(instance, PluginCallLock::kInstance, [&] {
    int32_t channel = 0;
    for (int32_t pin = 0; pin < instance->pinCount && pin < kPluginMaxPins; ++pin) {
      const int32_t width = (instance->stereoPins >> pin & 1u) != 0 ? 2 : 1;
      // Outputs are cleared beforehand, so a plug-in that does not process this block leaves
      // silence there. Pins marked in place are skipped, and their buffers keep what they hold.
      if ((instance->inPlaceOutputs >> pin & 1u) == 0) {
        for (int32_t c = channel; c < channel + width; ++c) std::memset(outputs[c], 0, bytes);
      }
      // Advances for skipped pins too, or the following pins would clear the wrong buffers: with
      // pins stereo and mono, the second is channel 2 either way.
      channel += width;
    }
    CallClapProcess(instance, inputs, outputs, frames);
  });
}

int32_t ReadLatency(PluginInstance* instance) {
  const clap_plugin_latency* latency = instance->extLatency;
  if (latency == nullptr || latency->get == nullptr) return 0;
  uint32_t frames = 0;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { frames = latency->get(instance->clapPlugin); });
  // Limited before the cast, since a larger unsigned answer would come out as a negative latency.
  return int32_t(std::min<uint32_t>(frames, INT32_MAX));
}

// Closing the editor can meet the engine processing the same instance.
void CloseEditor(PluginInstance* instance) {
  CallIntoPlugin(instance, PluginCallLock::kInstance, [&] { CloseClapGui(instance); });
}

void ClapEditorRect(PluginInstance* instance, Rect* rect) {
  // The size is asked for only once a gui has been created; until then, and on every failure
  // below, the rectangle is left as the caller passed it.
  if (instance->clapRequests[kClapRequestGuiCreated] == 0) return;
  const auto* gui = static_cast<const clap_plugin_gui*>(instance->extGui);
  if (gui == nullptr || gui->get_size == nullptr) return;
  uint32_t width = 0, height = 0;
  bool sized = false;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { sized = gui->get_size(instance->clapPlugin, &width, &height); });
  if (!sized) return;
  // Rect holds 16-bit coordinates, so a height of 40000 is limited to 32767 instead of wrapping to
  // a negative one. Only bottom and right are written; the caller supplies top and left.
  rect->bottom = int16_t(height > 0x7FFF ? 0x7FFF : height);
  rect->right = int16_t(width > 0x7FFF ? 0x7FFF : width);
}

constexpr PluginFormat MakeClapFormat() {
  // Operations not assigned below keep the defaults of PluginFormat, so one added to that type is
  // not picked up here by itself.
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
  format.getEditorRect = ClapEditorRect;
  return format;
}

}  // namespace

// CreateClapInstance points each instance at this table, and teardown points it at kNoPluginFormat
// again.
const PluginFormat kClapFormat = MakeClapFormat();

// Sends one value to the plug-in as an event and then sets it through SetVst2Parameter. With
// toParameterList false the event goes to the user-interface queue, and the caller must hold its
// lock, as SetValue does.
void QueueClapParameterValue(PluginInstance* instance, int32_t index, float normalised, ParameterSource type,
                             bool toParameterList, uint32_t blockOffset) {
  if (instance == nullptr || instance->records == nullptr) return;
  const ClapParameterEntry* row = ClapTableRow(instance, index);
  ClapEventList* list = toParameterList ? &instance->records->parameterEvents : instance->uiQueue;
  // Without a table row, a valid id or a list, no event is made, but the call at the end still
  // runs.
  if (row != nullptr && row->id != CLAP_INVALID_ID && list != nullptr) {
    clap_event_param_value event = {};
    event.header.size = sizeof event;
    event.header.time = blockOffset;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.header.flags = 0;
    event.param_id = row->id;
    event.cookie = row->cookie;
    // Note, port, channel and key are all -1, CLAP's wildcard, so the value applies to the
    // parameter as a whole and not to a single voice.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    // CLAP expects the plain value, so the normalised one is mapped through the range in the
    // table, without asking the plug-in again.
    event.value = ScaleIntoRange(row->minimum, row->maximum, normalised);
    // The engine thread's list keeps the memory it was made with.
    if (gEngineContext != nullptr) list->try_push(&event.header);
    else
      list->push(&event.header);
  }
  SetVst2Parameter(instance, normalised, index, type);
}
