// The call guard every call into a plug-in passes, the dispatcher's road
// through it, and the way back from an effect to the instance that owns
// it. A plug-in calls the host from any thread, its own included, so the
// answer must never depend on walking the song: a map kept by construction and destruction answers
// whenever the thread-local slot does not name the caller. The map's lock
// is held for a lookup, an insert or an erase only, never across a call
// into a plug-in.
#include <mutex>
#include <unordered_map>

#include "platform/libraries.h"
#include "platform/threads.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_release.h"
#include "plugins/vst2_host.h"

thread_local PluginInstance* gPluginTlsIndex = nullptr;

namespace {

std::mutex gEffectMapLock;
std::unordered_map<const AEffect*, PluginInstance*>& EffectMap() {
  static std::unordered_map<const AEffect*, PluginInstance*> map;
  return map;
}

thread_local const PluginCallScope::Frame* gActiveCalls = nullptr;

}  // namespace

void RegisterPluginEffect(const AEffect* effect, PluginInstance* instance) {
  if (effect == nullptr) return;
  std::lock_guard<std::mutex> hold(gEffectMapLock);
  EffectMap()[effect] = instance;
}

void UnregisterPluginEffect(const AEffect* effect) {
  if (effect == nullptr) return;
  std::lock_guard<std::mutex> hold(gEffectMapLock);
  EffectMap().erase(effect);
}

PluginInstance* FindInstanceForEffect(const AEffect* effect) {
  PluginInstance* slot = gPluginTlsIndex;
  if (slot == kPluginTlsEntryRunning || effect == nullptr) return nullptr;
  if (slot != nullptr && slot->effect == effect) return slot;
  std::lock_guard<std::mutex> hold(gEffectMapLock);
  const auto found = EffectMap().find(effect);
  return found != EffectMap().end() ? found->second : nullptr;
}

bool ThreadIsInsideCallOf(const PluginInstance* instance) {
  for (const PluginCallScope::Frame* call = gActiveCalls; call != nullptr; call = call->outer)
    if (call->instance == instance) return true;
  return false;
}

PluginCallScope::PluginCallScope(PluginInstance* instance, PluginCallLock lock)
    : instance_(instance),
      outerSlot_(gPluginTlsIndex),
      frame_{instance, gActiveCalls},
      // Every plug-in runs with denormals flushed, as on the engine's
      // rendering threads, whichever thread calls it: what it computes at
      // set-up then no longer depends on the thread or on which plug-in
      // was loaded first.
      floatMode_(ThreadFlushDenormalsSaving()),
      locked_(instance != nullptr && lock == PluginCallLock::kInstance) {
  if (locked_) instance_->lock.lock();
  if (instance_ == nullptr) return;
  gActiveCalls = &frame_;
  gPluginTlsIndex = instance_;
  instance_->callsInProgress.fetch_add(1, std::memory_order_acq_rel);
}

PluginCallScope::~PluginCallScope() {
  // A plug-in that changed the thread's flush-to-zero or rounding mode
  // would change the host's arithmetic, and that of every plug-in called
  // after it, by the order the plug-ins happened to run in.
  ThreadRestoreFloatMode(floatMode_);
  if (instance_ == nullptr) return;
  // A nested call (the plug-in asking the host, the host calling another
  // plug-in) leaves the outer call's instance in the slot when it ends.
  gPluginTlsIndex = outerSlot_;
  gActiveCalls = frame_.outer;
  if (locked_) instance_->lock.unlock();
  // A release that came while this thread was inside the instance (a
  // command run by the plug-in's idle request) left the closing to the
  // outermost of those calls.
  const bool finish =
      !ThreadIsInsideCallOf(instance_) && instance_->closePending.exchange(0, std::memory_order_acq_rel) != 0;
  // Past this a release on another thread may free the record.
  instance_->callsInProgress.fetch_sub(1, std::memory_order_acq_rel);
  if (finish) FinishPluginRelease(instance_);
}

intptr_t CallPluginDispatcher(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt, PluginCallLock lock) {
  if (instance == nullptr || instance->effect == nullptr || instance->effect->dispatcher == nullptr) return 0;
  AEffect* const effect = instance->effect;
  intptr_t answer = 0;
  CallIntoPlugin(instance, lock,
                 [&] { answer = effect->dispatcher(effect, opcode, index, value, ptr, opt); });
  return answer;
}

void* LoadPluginLibrary(const char* path) {
  void* module = nullptr;
  CallIntoPluginCode([&] { module = LoadLibraryA(path); });
  return module;
}

void FreePluginLibrary(void* module) {
  CallIntoPluginCode([&] { FreeLibrary(module); });
}
