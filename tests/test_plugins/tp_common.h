// The scaffold every VST 2 test plug-in shares: the logged road to the
// host, the effect record with the way back to the plug-in's object, and the
// exported entries. Each plug-in library compiles its own copy (the
// library's symbols are hidden but for the entries and the log).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugins/vst2.h"
#include "tests/test_plugins/tp_interface.h"
#include "tests/test_plugins/tp_log.h"

namespace tp {

// The plug-in's object; the effect record's object field leads back to it.
struct Plugin {
  AEffect effect = {};
  audioMasterCallback host = nullptr;
  float sampleRate = 44100.0f;
  int32_t blockSize = 0;

  explicit Plugin(audioMasterCallback hostCallback) : host(hostCallback) {}
  virtual ~Plugin() = default;

  // Every call to the host goes through here and is logged with its answer.
  intptr_t CallHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
    const intptr_t answer = host(&effect, opcode, index, value, ptr, opt);
    Log("callback %d %d %lld -> %lld", opcode, index, (long long)value, (long long)answer);
    return answer;
  }

  // The opcodes every test plug-in answers alike; the plug-in's own come
  // first through Dispatch.
  virtual intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt, bool* handled) {
    (void)opcode, (void)index, (void)value, (void)ptr, (void)opt;
    *handled = false;
    return 0;
  }
  virtual void Process(float** inputs, float** outputs, int32_t frames) {
    (void)inputs;
    for (int32_t channel = 0; channel < effect.numOutputs; ++channel)
      memset(outputs[channel], 0, sizeof(float) * size_t(frames));
  }
  virtual void Closing() {}

  intptr_t DispatchCommon(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // Event lists come every block; the plug-ins log what they do with them.
    if (opcode != effProcessEvents) Log("dispatcher %d %d %lld %g", opcode, index, (long long)value, double(opt));
    bool handled = false;
    const intptr_t answer = Dispatch(opcode, index, value, ptr, opt, &handled);
    if (handled) return answer;
    switch (opcode) {
      case effSetSampleRate: sampleRate = opt; return 0;
      case effSetBlockSize: blockSize = int32_t(value); return 0;
      case effGetVstVersion: return 2400;
      case effVendorSpecific:
        if (index == kTpCallHost && ptr != nullptr) {
          auto* call = static_cast<TpHostCall*>(ptr);
          call->answer = CallHost(call->opcode, call->index, call->value, call->ptr, call->opt);
          return 1;
        }
        return 0;
      default: return 0;
    }
  }

  static Plugin* Of(AEffect* effect) { return reinterpret_cast<Plugin*>(effect->object); }
  static intptr_t DispatcherProc(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
    Plugin* plugin = Of(effect);
    if (opcode == effClose) {
      Log("close %d", effect->uniqueID);
      plugin->Closing();
      delete plugin;
      return 1;
    }
    return plugin->DispatchCommon(opcode, index, value, ptr, opt);
  }
  static void ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    Of(effect)->Process(inputs, outputs, frames);
  }
  static void SetParameterProc(AEffect* effect, int32_t index, float value);
  static float GetParameterProc(AEffect* effect, int32_t index);
  virtual void SetParameter(int32_t index, float value) { (void)index, (void)value; }
  virtual float GetParameter(int32_t index) {
    (void)index;
    return 0;
  }

  // Fills the record's common fields; the counts and flags are the caller's.
  void InitRecord(int32_t uniqueId, int32_t inputs, int32_t outputs) {
    effect.magic = kEffectMagic;
    effect.dispatcher = &Plugin::DispatcherProc;
    effect.processReplacing = &Plugin::ProcessReplacingProc;
    effect.setParameter = &Plugin::SetParameterProc;
    effect.getParameter = &Plugin::GetParameterProc;
    effect.numInputs = inputs;
    effect.numOutputs = outputs;
    effect.flags = effFlagsCanReplacing;
    effect.uniqueID = uniqueId;
    effect.version = 1;
    effect.ioRatio = 1.0f;
    effect.object = this;
  }
};

inline void Plugin::SetParameterProc(AEffect* effect, int32_t index, float value) {
  Of(effect)->SetParameter(index, value);
}
inline float Plugin::GetParameterProc(AEffect* effect, int32_t index) { return Of(effect)->GetParameter(index); }

// Copies text into a plug-in text field of the interface, cut to its limit.
inline void CopyText(void* ptr, const char* text, size_t limit) {
  if (ptr == nullptr) return;
  snprintf(static_cast<char*>(ptr), limit, "%s", text);
}

}  // namespace tp

// The entries. Each plug-in defines TpCreate.
AEffect* TpCreate(audioMasterCallback host);

TP_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
  if (host == nullptr) return nullptr;
  tp::Log("entry");
  return TpCreate(host);
}
TP_EXPORT __attribute__((alias("VSTPluginMain"))) AEffect* TpOlderEntry(audioMasterCallback host) __asm__("main");
