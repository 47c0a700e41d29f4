#include "plugins/undo_plugin_state.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "platform/memory.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/synth_ports.h"

namespace {

// One kept state: this header, then size bytes. The instance id names the
// instrument (a pointer could outlive it); the form says whether the bytes
// are the plug-in's chunk or its parameter values as normalised floats.
struct KeptStateHeader {
  uint32_t instanceId;
  uint32_t form;
  int32_t size;
};
static_assert(sizeof(KeptStateHeader) == 12, "a kept state's header is three 32-bit fields");
constexpr uint32_t kKeptChunk = 1, kKeptParameters = 2;

// The instrument playing on the soft-synth port with the number; null when
// none does.
PluginInstance* InstrumentOfPort(int32_t number) {
  SynthPort* port = FindSynthPortById(number, kSynthPortHidden);
  return port != nullptr ? port->instance : nullptr;
}

// The instance with the id among the instruments of the port table; null
// when it plays on no port any more.
PluginInstance* InstrumentWithId(uint32_t id) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    const SynthPort* port = SynthPortAt(i);
    if (port != nullptr && port->instance != nullptr && port->instance->instanceId == id) return port->instance;
  }
  return nullptr;
}

// Appends the instance's present state to the block; false when memory ran
// out (the block then holds what it held before).
bool AppendState(PluginInstance* instance, Handle block) {
  KeptStateHeader header{instance->instanceId, kKeptChunk, 0};
  void* chunk = nullptr;
  std::vector<float> values;
  const void* bytes = nullptr;
  header.size = GetPluginState(instance, &chunk, false);
  if (header.size > 0) {
    bytes = chunk;
  } else {
    // A plug-in that keeps no chunk holds all it is in its parameters.
    header.form = kKeptParameters;
    values.resize(size_t(instance->parameters > 0 ? instance->parameters : 0));
    for (size_t i = 0; i < values.size(); ++i) values[i] = GetParameterValue(instance, int32_t(i));
    header.size = int32_t(values.size() * sizeof(float));
    bytes = values.data();
  }
  const int32_t before = TbHandleSize(block);
  if (TbHandleAppendBytes(&header, block, int32_t(sizeof header)) == noErr &&
      (header.size == 0 || TbHandleAppendBytes(bytes, block, header.size) == noErr)) {
    return true;
  }
  TbHandleResize(block, before);
  return false;
}

void SetState(PluginInstance* instance, uint32_t form, const uint8_t* bytes, int32_t size) {
  if (form == kKeptChunk) {
    SetPluginState(instance, bytes, size, false);
    return;
  }
  const int32_t count = size / int32_t(sizeof(float));
  for (int32_t i = 0; i < count && i < instance->parameters; ++i) {
    float value = 0.0f;
    std::memcpy(&value, bytes + size_t(i) * sizeof value, sizeof value);
    SetPluginParameter(instance, i, value, ParameterSource::kStoredRack);
  }
}

}  // namespace

int32_t SavePluginStateForUndo(void* data, Track* track) {
  auto* block = static_cast<Handle*>(data);
  if (block == nullptr || *block == 0 || track == nullptr) return 0;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, track);
  if (type != kDeviceTypeSoftSynth) return 0;
  PluginInstance* instance = InstrumentOfPort(port);
  if (instance == nullptr) return 0;
  // Two tracks playing one instrument keep its state once.
  int32_t size = 0;
  const auto* kept = static_cast<const uint8_t*>(TbHandleDerefSized(*block, &size));
  for (int32_t at = 0; kept != nullptr && at + int32_t(sizeof(KeptStateHeader)) <= size;) {
    KeptStateHeader header;
    std::memcpy(&header, kept + at, sizeof header);
    if (header.instanceId == instance->instanceId) return 0;
    at += int32_t(sizeof header) + header.size;
  }
  AppendState(instance, *block);
  return 0;
}

void RestorePluginStateFromUndo(Handle state) {
  int32_t size = 0;
  if (state == 0 || TbHandleDerefSized(state, &size) == nullptr || size <= 0) return;
  // The kept bytes are copied out first: the plug-ins' calls may move
  // blocks, and the handle takes the present states in their place.
  std::vector<uint8_t> kept(static_cast<size_t>(size));
  std::memcpy(kept.data(), TbHandleDeref(state), kept.size());
  Handle present = TbHandleNew(0);
  if (present == 0) return;
  for (size_t at = 0; at + sizeof(KeptStateHeader) <= kept.size();) {
    KeptStateHeader header;
    std::memcpy(&header, kept.data() + at, sizeof header);
    at += sizeof header;
    if (header.size < 0 || size_t(header.size) > kept.size() - at) break;
    PluginInstance* instance = InstrumentWithId(header.instanceId);
    // An instrument that is gone keeps its entry, for a later exchange that
    // brings it back.
    if (instance == nullptr) {
      TbHandleAppendBytes(kept.data() + at - sizeof header, present, int32_t(sizeof header) + header.size);
    } else if (AppendState(instance, present)) {
      SetState(instance, header.form, kept.data() + at, header.size);
    }
    at += size_t(header.size);
  }
  const int32_t presentSize = TbHandleSize(present);
  TbHandleResize(state, presentSize);
  if (TbMemoryLastError() == noErr && TbHandleSize(state) == presentSize) {
    std::memcpy(TbHandleDeref(state), TbHandleDeref(present), size_t(presentSize));
  }
  TbHandleDispose(present);
}
