// A VST 2 effect written in the test: it logs every dispatcher call and
// processes by a routine the test gives. Its record can be allocated
// shorter than the interface's full one (some plug-ins hand out only the
// fields up to processReplacing), so the test's own state hangs off the
// record's object pointer rather than after it.
#pragma once
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "plugins/plugin_instance.h"
#include "plugins/vst2.h"

struct FakeCall {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
};

struct FakeEffect {
  // Bytes of the record the plug-in hands out: the interface's full record,
  // or its first 128 bytes (up to processReplacing).
  static constexpr size_t kShortRecord = offsetof(AEffect, processReplacing) + sizeof(void*);

  FakeEffect(int32_t inputs, int32_t outputs, int32_t flags = effFlagsCanReplacing, size_t bytes = sizeof(AEffect))
      : effect(static_cast<AEffect*>(std::calloc(1, bytes))) {
    effect->magic = kEffectMagic;
    effect->dispatcher = Dispatch;
    effect->numInputs = inputs;
    effect->numOutputs = outputs;
    effect->flags = flags;
    effect->object = this;
    if ((flags & effFlagsCanReplacing) != 0) effect->processReplacing = ProcessReplacing;
  }
  ~FakeEffect() { std::free(effect); }
  FakeEffect(const FakeEffect&) = delete;
  FakeEffect& operator=(const FakeEffect&) = delete;

  // The opcodes received, in order.
  std::vector<int32_t> Opcodes() const {
    std::vector<int32_t> opcodes;
    for (const FakeCall& call : calls) opcodes.push_back(call.opcode);
    return opcodes;
  }
  std::vector<intptr_t> ValuesOf(int32_t opcode) const {
    std::vector<intptr_t> values;
    for (const FakeCall& call : calls)
      if (call.opcode == opcode) values.push_back(call.value);
    return values;
  }

  static intptr_t Dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    auto* self = static_cast<FakeEffect*>(e->object);
    std::unique_lock<std::mutex> logging(self->logLock);
    self->calls.push_back({opcode, index, value, opt});
    if (opcode == effProcessEvents && ptr != nullptr) {
      const auto* events = static_cast<const VstEvents*>(ptr);
      VstEvent* const* items = events->events;
      for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = items[i];
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(event),
                                   reinterpret_cast<const uint8_t*>(event) + 8 + event->byteSize);
        self->events.push_back(bytes);
      }
    }
    logging.unlock();
    return self->onCall ? self->onCall(opcode, index, value, ptr, opt) : 0;
  }
  // By default an effect scales its inputs by gain; an instrument (no
  // inputs) writes gain into every output frame.
  static void ProcessReplacing(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    auto* self = static_cast<FakeEffect*>(e->object);
    ++self->processCalls;
    if (self->onProcess) return self->onProcess(inputs, outputs, frames);
    for (int32_t c = 0; c < e->numOutputs; ++c) {
      for (int32_t f = 0; f < frames; ++f) {
        outputs[c][f] = e->numInputs > 0 ? inputs[std::min(c, e->numInputs - 1)][f] * self->gain : self->gain;
      }
    }
  }

  AEffect* effect;
  std::mutex logLock;  // calls come from the engine's thread and the test's
  std::vector<FakeCall> calls;
  std::vector<std::vector<uint8_t>> events;  // every event delivered, as its bytes
  std::function<intptr_t(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)> onCall;
  std::function<void(float** inputs, float** outputs, int32_t frames)> onProcess;
  float gain = 1.0f;
  int32_t processCalls = 0;
};

// A fresh instance of the effect, held once, as creation leaves it.
inline PluginInstance* MakeInstance(FakeEffect& fake, float rate = 48000.0f, int32_t block = 64) {
  PluginInstance* instance = ConstructPluginInstance(new PluginInstance, rate, fake.effect, -1, block);
  if (instance == nullptr) return nullptr;
  OpenPluginInstance(instance);
  instance->useCount = 1;
  return instance;
}
