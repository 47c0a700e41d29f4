// The one guard around every call into a plug-in's code (dispatcher,
// parameters, processing, editor, CLAP functions): it names the instance
// as the thread's own for the host callbacks the plug-in makes, counts the
// call so that a release waits for it, takes the instance's lock when the
// call must not meet a block being processed, puts back the thread's
// floating-point mode the plug-in may have changed, and keeps a C++
// exception thrown by the plug-in from crossing into the host.
#pragma once
#include <cstdint>

struct PluginInstance;

// The instance's lock: the engine holds it around a block (processing and
// MIDI delivery); the user-interface thread takes it only for calls that
// must not run beside a block and are short (a parameter value, the
// editor's closing), so the engine never waits long.
enum class PluginCallLock : uint8_t { kFree, kInstance };

// Lives on the stack of the call it guards; nests (the plug-in asking the
// host, the host calling another plug-in).
class PluginCallScope {
 public:
  PluginCallScope(PluginInstance* instance, PluginCallLock lock);
  ~PluginCallScope();
  PluginCallScope(const PluginCallScope&) = delete;
  PluginCallScope& operator=(const PluginCallScope&) = delete;

  // The dispatcher calls this thread is inside, innermost first.
  struct Frame {
    const PluginInstance* instance;
    const Frame* outer;
  };

 private:
  PluginInstance* instance_;
  PluginInstance* outerSlot_;
  Frame frame_;
  uint32_t floatMode_;
  bool locked_;
};

// Runs `call` (which calls into the plug-in) under the guard; false when
// the plug-in threw, and whatever `call` meant to store is left as it was.
template <typename Call>
bool CallIntoPlugin(PluginInstance* instance, PluginCallLock lock, Call&& call) noexcept {
  const PluginCallScope scope(instance, lock);
  try {
    call();
    return true;
  } catch (...) {
    return false;
  }
}

// The same for code of a plug-in that has no instance yet (a library's
// entry, a factory, a probe): the floating-point mode and the exception
// only.
template <typename Call>
bool CallIntoPluginCode(Call&& call) noexcept {
  return CallIntoPlugin(nullptr, PluginCallLock::kFree, static_cast<Call&&>(call));
}

// A plug-in's library loaded and freed: its constructors and destructors
// are the plug-in's code too (some set the flush-to-zero mode for good).
void* LoadPluginLibrary(const char* path);
void FreePluginLibrary(void* module);
