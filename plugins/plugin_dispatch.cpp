// The one road of every call into a plug-in's dispatcher, and the way back
// from an effect to the instance that owns it. A plug-in calls the host
// from any thread, its own included, so the answer must never depend on
// walking the song: a map kept by construction and destruction answers
// whenever the thread-local slot does not name the caller. The map's lock
// is held for a lookup, an insert or an erase only, never across a call
// into a plug-in.
#include <mutex>
#include <unordered_map>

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

// The dispatcher calls this thread is inside, innermost first; each frame
// lives on the stack of the call it describes.
struct ActiveCall {
  const PluginInstance* instance;
  const ActiveCall* outer;
};
thread_local const ActiveCall* gActiveCalls = nullptr;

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
  for (const ActiveCall* call = gActiveCalls; call != nullptr; call = call->outer)
    if (call->instance == instance) return true;
  return false;
}

namespace {

// One dispatcher call as the host sees it: the slot names the instance and
// the in-call count holds while the plug-in runs, and both are put back
// even when the plug-in throws.
class DispatcherCall {
 public:
  explicit DispatcherCall(PluginInstance* instance)
      : instance_(instance), outerSlot_(gPluginTlsIndex), frame_{instance, gActiveCalls} {
    gActiveCalls = &frame_;
    gPluginTlsIndex = instance;
    instance->callsInProgress.fetch_add(1, std::memory_order_acq_rel);
  }
  ~DispatcherCall() {
    // A nested call (the plug-in asking the host, the host calling another
    // plug-in) leaves the outer call's instance in the slot when it ends.
    gPluginTlsIndex = outerSlot_;
    gActiveCalls = frame_.outer;
    // A release that came while this thread was inside the instance (a
    // command run by the plug-in's idle request) left the closing to the
    // outermost of those calls.
    const bool finish = !ThreadIsInsideCallOf(instance_) &&
                        instance_->closePending.exchange(0, std::memory_order_acq_rel) != 0;
    // Past this a release on another thread may free the record.
    instance_->callsInProgress.fetch_sub(1, std::memory_order_acq_rel);
    if (finish) FinishPluginRelease(instance_);
  }
  DispatcherCall(const DispatcherCall&) = delete;
  DispatcherCall& operator=(const DispatcherCall&) = delete;

 private:
  PluginInstance* instance_;
  PluginInstance* outerSlot_;
  ActiveCall frame_;
};

}  // namespace

intptr_t CallPluginDispatcher(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt) {
  if (instance == nullptr || instance->effect == nullptr || instance->effect->dispatcher == nullptr) return 0;
  AEffect* const effect = instance->effect;
  const DispatcherCall call(instance);
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}
