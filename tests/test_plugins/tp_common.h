// The scaffold every test plug-in shares: its log, the logged road to the
// host, the effect record with the way back to the plug-in's object, and the
// exported entries. Each plug-in library compiles its own copy (the
// library's symbols are hidden but for the entries and the log).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "plugins/vst2.h"
#include "tests/test_plugins/tp_interface.h"

#define TP_EXPORT extern "C" __attribute__((visibility("default")))

namespace tp {

inline std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}
inline std::string& LogText() {
  static std::string text;
  return text;
}

// Appends one line to the library's log.
inline bool EnvFlag(const char* name) {
  const char* text = getenv(name);
  return text != nullptr && strcmp(text, "1") == 0;
}

// With TP_QUIET=1 (benchmarks) nothing is logged.
inline bool Quiet() {
  static const bool quiet = EnvFlag(kTpQuietEnv);
  return quiet;
}

__attribute__((format(printf, 1, 2))) inline void Log(const char* format, ...) {
  if (Quiet()) return;
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::lock_guard<std::mutex> hold(LogLock());
  LogText() += line;
  LogText() += '\n';
}

inline int32_t EnvInt(const char* name, int32_t fallback) {
  const char* text = getenv(name);
  return text != nullptr && *text != '\0' ? int32_t(strtol(text, nullptr, 10)) : fallback;
}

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

// The entries and the log. Each plug-in defines TpCreate.
AEffect* TpCreate(audioMasterCallback host);

// A library that is not a plug-in itself (the bridge proxy) defines
// TP_OWN_ENTRY and exports entries of its own.
#ifndef TP_OWN_ENTRY
TP_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
  if (host == nullptr) return nullptr;
  tp::Log("entry");
  return TpCreate(host);
}
TP_EXPORT __attribute__((alias("VSTPluginMain"))) AEffect* TpOlderEntry(audioMasterCallback host) __asm__("main");
#endif

TP_EXPORT size_t tp_log(char* out, size_t capacity) {
  std::lock_guard<std::mutex> hold(tp::LogLock());
  const std::string& text = tp::LogText();
  if (out != nullptr && capacity > 0) snprintf(out, capacity, "%s", text.c_str());
  return text.size();
}
TP_EXPORT void tp_log_clear() {
  std::lock_guard<std::mutex> hold(tp::LogLock());
  tp::LogText().clear();
}
