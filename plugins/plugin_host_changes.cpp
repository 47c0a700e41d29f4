#include "plugins/plugin_host_changes.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/thread_roles.h"
#include "core/ui_hooks.h"
#include "model/audio_hooks.h"
#include "model/windows_hooks.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_service.h"
#include "plugins/plugin_time_info.h"
#include "plugins/vst2_host.h"

namespace {

// More plug-ins than this announcing a change within one service pass is
// far beyond any song; an effect already noted takes no second slot.
constexpr int32_t kPendingSlots = 256;
std::atomic<const AEffect*> gPendingEffects[kPendingSlots];
std::atomic<bool> gAnyPending{false};
std::atomic<bool> gParameterEditFlushPending{false};

// The effects window of the service pass.
constexpr int32_t kEffectsWindowUpdate = 14;

}  // namespace

bool NotePluginHostChange(const AEffect* effect) {
  if (effect == nullptr) return false;
  for (std::atomic<const AEffect*>& slot : gPendingEffects) {
    const AEffect* held = slot.load(std::memory_order_acquire);
    if (held == effect) return true;
    if (held == nullptr) {
      const AEffect* expected = nullptr;
      if (slot.compare_exchange_strong(expected, effect, std::memory_order_acq_rel) || expected == effect) {
        gAnyPending.store(true, std::memory_order_release);
        return true;
      }
    }
  }
  return false;
}

bool ApplyPluginHostChanges(PluginInstance* instance) {
  if (instance == nullptr || instance->effect == nullptr) return false;
  bool countsChanged = false, latencyChanged = false;
  int32_t fewerOutputs = -1;
  {
    // The engine thread takes this lock around the instance's block: it is
    // held here for a few stores only.
    std::lock_guard<std::recursive_mutex> hold(instance->lock);
    const AEffect* effect = instance->effect;
    // A plug-in's counts are input: a negative one counts as none, and no
    // more channels are kept than the host has room for.
    const int32_t inputs = std::clamp(effect->numInputs, 0, kPluginMaxInputs);
    const int32_t outputs = std::clamp(effect->numOutputs, 0, kPluginMaxOutputs);
    if (inputs != instance->inputs || outputs != instance->outputs) {
      if (outputs < instance->outputs) fewerOutputs = outputs;
      instance->inputs = inputs;
      instance->outputs = outputs;
      // One stereo pin again, routed as the first pin was.
      instance->pinCount = 1;
      instance->stereoPins = 1;
      countsChanged = true;
    }
    const int32_t latency = std::max(effect->initialDelay, 0);
    if (latency != instance->latency) {
      instance->latency = latency;
      latencyChanged = true;
    }
  }
  // A node that plays the instance never reads more chain outputs than the
  // plug-in now writes.
  if (fewerOutputs >= 0) gAudioEngine.LowerRackOutputChannels(instance, fewerOutputs);
  if (countsChanged) RequestWindowUpdate(kEffectsWindowUpdate);
  if (latencyChanged) gAudioEngine.PluginLatencyChanged(instance);
  return countsChanged || latencyChanged;
}

void RequestParameterEditFlush() {
  if (gEngineContext == nullptr && CurrentThreadRole() == ThreadRole::kUserInterface) {
    gWindows.FlushParameterEditRecording();
    return;
  }
  gParameterEditFlushPending.store(true, std::memory_order_release);
}

void ServicePluginHostChanges() {
  if (gParameterEditFlushPending.exchange(false, std::memory_order_acq_rel)) gWindows.FlushParameterEditRecording();
  if (!gAnyPending.exchange(false, std::memory_order_acq_rel)) return;
  for (std::atomic<const AEffect*>& slot : gPendingEffects) {
    const AEffect* effect = slot.exchange(nullptr, std::memory_order_acq_rel);
    if (effect == nullptr) continue;
    // An effect released meanwhile has no instance any more.
    ApplyPluginHostChanges(FindInstanceForEffect(effect));
  }
}

// STAND-IN(plugins): editor windows come later, so the pass has no editor
// idle calls to make yet.
void ServicePluginsOnMainThread() {
  ServicePluginHostChanges();
  RefreshPluginTimeSnapshot();
}
