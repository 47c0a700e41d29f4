#include "plugins/plugin_host_changes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/thread_roles.h"
#include "core/ui_hooks.h"
#include "model/audio_hooks.h"
#include "model/plugins_hooks.h"
#include "model/windows_hooks.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_editor_windows.h"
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

namespace {

struct HostChanges {
  bool counts = false;
  bool latency = false;
  int32_t fewerOutputs = -1;  // the new output count when it went down
};

// Reads the instance's counts and latency from its effect again; the
// effects window redraws when the counts changed.
HostChanges ReadPluginHostChanges(PluginInstance* instance) {
  HostChanges changes;
  if (instance == nullptr || instance->effect == nullptr) return changes;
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
      if (outputs < instance->outputs) changes.fewerOutputs = outputs;
      instance->inputs = inputs;
      instance->outputs = outputs;
      // One stereo pin again, routed as the first pin was.
      instance->pinCount = 1;
      instance->stereoPins = 1;
      changes.counts = true;
    }
    const int32_t latency = std::max(effect->initialDelay, 0);
    if (latency != instance->latency) {
      instance->latency = latency;
      changes.latency = true;
    }
  }
  if (changes.counts) RequestWindowUpdate(kKindEffects);
  return changes;
}

}  // namespace

bool ApplyPluginHostChanges(PluginInstance* instance) {
  const HostChanges changes = ReadPluginHostChanges(instance);
  // A node that plays the instance never reads more chain outputs than the
  // plug-in now writes.
  if (changes.fewerOutputs >= 0) gAudioEngine.LowerRackOutputChannels(instance, changes.fewerOutputs);
  if (changes.latency) gAudioEngine.PluginLatencyChanged(instance);
  return changes.counts || changes.latency;
}

void ProcessChainSilentBlock(PluginInstance* head, int32_t frames) {
  if (frames <= 0) return;
  std::vector<float> silence, output;
  std::vector<float*> inputs, outputs;
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    AEffect* effect = p->effect;
    if (effect == nullptr || effect->processReplacing == nullptr || p->bypassed.load() != 0 ||
        (p->runFlags & kRunSwitchedOn) == 0)
      continue;
    // The counts are input: as many buffers on each side as the larger,
    // and a stereo pair at least, which some plug-ins touch whatever they
    // report.
    const size_t channels = size_t(std::max({std::clamp(effect->numInputs, 0, kPluginMaxInputs),
                                             std::clamp(effect->numOutputs, 0, kPluginMaxOutputs), 2}));
    silence.assign(channels * size_t(frames), 0.0f);
    output.assign(channels * size_t(frames), 0.0f);
    inputs.resize(channels);
    outputs.resize(channels);
    for (size_t c = 0; c < channels; ++c) {
      inputs[c] = silence.data() + c * size_t(frames);
      outputs[c] = output.data() + c * size_t(frames);
    }
    CallIntoPlugin(p, PluginCallLock::kInstance,
                   [&] { effect->processReplacing(effect, inputs.data(), outputs.data(), frames); });
    ReadPluginHostChanges(p);
  }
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

namespace {

int32_t ServiceClapNode(AudioChannelNode* node, void*) {
  ClapMainThreadPass(node);
  return 0;
}

}  // namespace

void ServicePluginsOnMainThread() {
  ServicePluginHostChanges();
  RefreshPluginTimeSnapshot();
  ServicePluginEditorWindows();
  gPluginHost.ForEachAudioChannelNode(ServiceClapNode, nullptr);
}
