// An instance's life: construction from a created effect, the host-side
// settings, bypass, switching on and off, sample rate and block size, and
// the last release that closes the plug-in and frees its library. Release
// runs on the user-interface thread; it never frees a record that the
// engine renders or that a dispatcher call is still inside.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "model/audio_hooks.h"
#include "model/plugins_hooks.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_release.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/preset_lists.h"
#include "plugins/synth_ports.h"
#include "plugins/vst2_host.h"

namespace {

struct EventListSizes {
  ClapEventList PluginFormatRecords::*list;
  uint32_t heapBytes, events, largestEvent;
};
constexpr EventListSizes kEventLists[] = {
    {&PluginFormatRecords::noteEvents, 3072, 128, 256},
    {&PluginFormatRecords::parameterEvents, 6144, 128, 1024},
    {&PluginFormatRecords::mergedEvents, 4096, 128, 1024},
    {&PluginFormatRecords::outputEvents, 4096, 128, 1024},
};

OSErr BuildEventLists(PluginFormatRecords* records) {
  for (size_t i = 0; i < std::size(kEventLists); ++i) {
    const EventListSizes& sizes = kEventLists[i];
    const OSErr status = (records->*sizes.list).Init(sizes.heapBytes, sizes.events, sizes.largestEvent);
    if (status != noErr) {
      for (size_t j = 0; j < i; ++j) (records->*kEventLists[j].list).Destroy();
      return status;
    }
  }
  return noErr;
}

struct NodeSearch {
  const PluginInstance* instance;
  bool found;
};

int32_t NodePlaysInstance(AudioChannelNode* node, void* data) {
  auto* search = static_cast<NodeSearch*>(data);
  for (const PluginInstance* p = gPluginHost.AudioNodeRackHead(node); p != nullptr; p = p->next) {
    if (p == search->instance) {
      search->found = true;
      return 1;
    }
  }
  return 0;
}

// The engine must not render a record that is about to be freed.
void StopEngineUsing(const PluginInstance* instance) {
  if (gAudioEngine.AudioEngineMode() == kEngineStateNotRunning) return;
  NodeSearch search{instance, false};
  gPluginHost.ForEachAudioChannelNode(NodePlaysInstance, &search);
  if (search.found) gAudioEngine.StopAudioEngine(kAudioStopRelease, false);
}

void WarnCloseFailed(const PluginListEntry* entry) {
  char name[256] = {};
  if (entry != nullptr) {
    const size_t length = std::min<size_t>(entry->name[0], sizeof(entry->name) - 1);
    std::memcpy(name, entry->name + 1, length);
  }
  char text[400];
  std::snprintf(text, sizeof(text), "A serious error has occurred while trying to close plug-in: \"%s\"", name);
  gPluginScreen.Warn(text, PluginWarning::kUrgent);
}

// effClose to one effect the instance holds; a C++ exception thrown by the
// plug-in is reported and the release goes on.
void CloseEffect(PluginInstance* instance, AEffect* effect, const PluginListEntry* entry) {
  if (effect == nullptr) return;
  if (effect->dispatcher == nullptr) return;
  AEffect* const own = instance->effect;
  const bool switchedOn = effect == own && instance->switchedOn != 0;
  const bool processing = switchedOn && instance->processing != 0;
  // The instance names the effect being closed, so that the plug-in's
  // calls to the host during its closing find the instance.
  instance->effect = effect;
  const bool closed = CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
    // Switched off before it is closed, whatever it was told before.
    if (processing) effect->dispatcher(effect, effStopProcess, 0, 0, nullptr, 0.0f);
    if (switchedOn) effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  });
  instance->effect = own;
  if (switchedOn) instance->processing = instance->switchedOn = 0;
  if (!closed) WarnCloseFailed(entry);
}

float KeepValue(PluginInstance*, int32_t, float value) { return value; }

constexpr PluginFormat MakeNoPluginFormat() {
  PluginFormat format{};
  format.denormalizeParameter = KeepValue;
  format.normalizeParameter = KeepValue;
  format.getParameter = [](PluginInstance*, int32_t) { return 0.0f; };
  format.setParameter = [](PluginInstance*, int32_t, float) { return kErrParam; };
  format.getParameterInfo = [](PluginInstance*, int32_t, ParameterInfo*) {};
  format.getParameterName = [](PluginInstance*, int32_t, char*) {};
  format.getParameterDisplay = [](PluginInstance*, int32_t, char*, const float*) { return kErrParam; };
  format.readyToProcess = [](const PluginInstance*) { return true; };
  format.deliverMidi = [](PluginInstance*, PluginEventList*) {};
  format.process = [](PluginInstance*, float**, float**, int32_t, int32_t) {};
  format.readLatency = [](PluginInstance*) { return 0; };
  format.closeEditor = [](PluginInstance*) {};
  format.getEditorRect = [](PluginInstance*, Rect*) {};
  return format;
}

void DisposeHandle(Handle* handle) {
  if (*handle != 0) TbHandleDispose(*handle);
  *handle = 0;
}

}  // namespace

// Out of line, where the format records are a complete type.
namespace {
std::atomic<uint32_t> gLastInstanceId{0};
// Releases under way: closing a plug-in may send its windows messages
// that must not reach the program's own handling of them.
std::atomic<int32_t> gReleasesUnderWay{0};
struct ReleaseUnderWay {
  ReleaseUnderWay() { gReleasesUnderWay.fetch_add(1, std::memory_order_acq_rel); }
  ~ReleaseUnderWay() { gReleasesUnderWay.fetch_sub(1, std::memory_order_acq_rel); }
  ReleaseUnderWay(const ReleaseUnderWay&) = delete;
  ReleaseUnderWay& operator=(const ReleaseUnderWay&) = delete;
};
}  // namespace

bool PluginInstanceBeingReleased() { return gReleasesUnderWay.load(std::memory_order_acquire) != 0; }

PluginInstance::PluginInstance() : instanceId(gLastInstanceId.fetch_add(1) + 1) {}
PluginInstance::~PluginInstance() = default;

// An instance of neither format: nothing to call.
const PluginFormat kNoPluginFormat = MakeNoPluginFormat();

PluginInstance* ConstructPluginInstance(PluginInstance* instance, float sampleRate, AEffect* effect,
                                        int32_t listIndex, int32_t blockSize) {
  if (instance == nullptr) return nullptr;
  if (instance->records == nullptr) instance->records.reset(new (std::nothrow) PluginFormatRecords());
  if (instance->records == nullptr || BuildEventLists(instance->records.get()) != noErr) return nullptr;
  instance->records->timeInfo = {};
  instance->next = nullptr;
  instance->effect = effect;
  instance->format = effect != nullptr ? &kVst2Format : &kNoPluginFormat;
  instance->listIndex = listIndex;
  instance->midiKindFilter = -1;
  instance->midiChannelMask = -1;
  std::memset(instance->controllerMask, 0xFF, sizeof(instance->controllerMask));
  std::memset(instance->pinKinds, kPinNotRouted, sizeof(instance->pinKinds));
  instance->intToFloat = 1.0f / 32768.0f;
  instance->floatToInt = 32768.0f;
  instance->optionFlags = 1;
  instance->currentProgram = -1;
  if (effect != nullptr) {
    RegisterPluginEffect(effect, instance);
    instance->inputs = std::clamp(effect->numInputs, 0, kPluginMaxInputs);
    instance->outputs = std::clamp(effect->numOutputs, 0, kPluginMaxOutputs);
    instance->parameters = std::clamp(effect->numParams, 0, kPluginMaxParameters);
    instance->programs = std::clamp(effect->numPrograms, 0, kPluginMaxPrograms);
    instance->latency = std::max(effect->initialDelay, 0);
    // The user's ranges and kinds for this plug-in's parameters, when a
    // file of them exists for this very count.
    if (instance->parameters > 0) AccessParameterPropertyFile(instance, instance->parameters, false);
  }
  if (instance->pinCount == 0) {
    instance->pinCount = 1;
    instance->stereoPins = instance->outputs > 1 ? 1u : 0u;
  }
  if (sampleRate > 0.0f) instance->sampleRate = sampleRate;
  instance->blockSize = blockSize;
  return instance;
}

void OpenPluginInstance(PluginInstance* instance) {
  CallPluginDispatcher(instance, effOpen, 0, 0, nullptr, 0.0f);
  if (instance->sampleRate > 0.0f)
    CallPluginDispatcher(instance, effSetSampleRate, 0, 0, nullptr, instance->sampleRate);
  CallPluginDispatcher(instance, effSetBlockSize, 0, instance->blockSize, nullptr, 0.0f);
  // The latency some plug-ins set only once they know the rate.
  SetPluginSampleRate(instance, instance->sampleRate);
}

int32_t ReleasePluginInstance(PluginInstance* instance) {
  if (instance == nullptr) return 0;
  if (--instance->useCount > 0) {
    // Held only by snapshots: out of every rack, so its editor goes out of sight.
    if (instance->useCount == instance->lentCount && instance->editorWindow != nullptr)
      gPluginScreen.ShowEditorWindow(instance, false);
    return 0;
  }
  const ReleaseUnderWay underWay;
  PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  if (entry != nullptr && entry->category == kPlugCategShell) entry->optionFlags &= ~kPluginOptionEditorMustOpen;
  StopEngineUsing(instance);
  HideSynthPortsOfInstance(instance);
  // STAND-IN(remote control): the remote-control lists hold no plug-in
  // entries yet, so none names the instance.
  DisposePresetList(&instance->presetList);
  DisposePresetList(&instance->secondPresetList);
  // Some plug-ins close cleanly only after their editor has been open once.
  if ((instance->editorFlags & kEditorOpen) == 0 && entry != nullptr &&
      (entry->optionFlags & kPluginOptionEditorMustOpen) != 0) {
    gPluginScreen.OpenEditorWindow(instance);
  }
  ClosePluginEditor(instance);
  // A command run while the plug-in asked for idle time can release the
  // very instance that is inside a call: closing it now would return the
  // plug-in into unmapped code. The call that ends last finishes instead.
  if (ThreadIsInsideCallOf(instance)) {
    instance->closePending.store(1, std::memory_order_release);
    return 1;
  }
  FinishPluginRelease(instance);
  return 1;
}

void DisposePresetList(Handle* slot) {
  if (*slot == 0) return;
  // Only whole entries own data: the walk stops at a damaged one.
  PresetItem item;
  for (int32_t i = 0; GetPresetEntry(*slot, i, &item); ++i) DisposeHandle(&item.entry.data);
  DisposeHandle(slot);
}

void FinishPluginRelease(PluginInstance* instance) {
  const ReleaseUnderWay underWay;
  // A call on another thread ends before the plug-in is closed under it.
  while (instance->callsInProgress.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  const bool editorFirst = entry != nullptr && (entry->optionFlags & kPluginOptionDisposeEditorFirst) != 0;
  // The editor closes while the effect still lives, whichever goes first
  // of the effect and the editor's window.
  ClosePluginEditor(instance);
  if (editorFirst) DestroyEditorWindow(instance);
  CloseEffect(instance, instance->effect, entry);
  if (!editorFirst) DestroyEditorWindow(instance);
  ForgetPluginEditorPlace(instance);
  // A shell member's container stays open beside it; it is closed before
  // the library that holds both goes.
  CloseEffect(instance, instance->shellContainer, entry);
  instance->shellContainer = nullptr;
  TeardownClapPlugin(instance);
  if (entry != nullptr && entry->module != nullptr) FreePluginLibrary(entry->module);
  DestroyPluginInstance(instance);
}

void DestroyPluginInstance(PluginInstance* instance) {
  if (instance == nullptr) return;
  UnregisterPluginEffect(instance->effect);
  delete[] instance->parameterMinimums;
  delete[] instance->parameterMaximums;
  delete[] instance->parameterKinds;
  delete[] instance->clapParameters;
  if (instance->records != nullptr) {
    for (const EventListSizes& sizes : kEventLists) (instance->records.get()->*sizes.list).Destroy();
  }
  if (instance->uiQueue != nullptr) {
    instance->uiQueue->Destroy();
    delete instance->uiQueue;
  }
  delete[] instance->clapInputs;
  delete[] instance->clapOutputs;
  delete instance;
}

void SetPluginBypass(PluginInstance* instance, bool bypassed, int32_t how) {
  if (!bypassed) ResumePlugin(instance);
  instance->bypassed = bypassed ? 1 : 0;
  if (bypassed) SuspendPlugin(instance);
  if (how == kBypassMarkChanged) instance->changedBits.fetch_or(kChangedBypass);
}

namespace {
constexpr uint8_t kOnOnce = kRunResetOnlyOnce | kRunSwitchedOn;
}

void ResumePlugin(PluginInstance* instance) {
  if ((instance->runFlags & kOnOnce) == kOnOnce) return;
  instance->runFlags |= kRunSwitchedOn;
  CallPluginDispatcher(instance, effMainsChanged, 0, 1, nullptr, 0.0f);
  instance->switchedOn = 1;
  if (instance->effect != nullptr && instance->processing == 0) {
    CallPluginDispatcher(instance, effStartProcess, 0, 0, nullptr, 0.0f);
    instance->processing = 1;
  }
}

void SuspendPlugin(PluginInstance* instance) {
  if ((instance->runFlags & kOnOnce) == kOnOnce) return;
  if (instance->processing != 0) CallPluginDispatcher(instance, effStopProcess, 0, 0, nullptr, 0.0f);
  instance->processing = 0;
  CallPluginDispatcher(instance, effMainsChanged, 0, 0, nullptr, 0.0f);
  instance->switchedOn = 0;
}

void SuspendChainPlugins(PluginInstance* head) {
  for (PluginInstance* p = head; p != nullptr; p = p->next)
    if (p->bypassed == 0 && p->switchedOn != 0) SuspendPlugin(p);
}

void SetPluginSampleRate(PluginInstance* instance, float rate) {
  if (rate > 0.0f && rate != instance->sampleRate) {
    instance->sampleRate = rate;
    CallPluginDispatcher(instance, effSetSampleRate, 0, 0, nullptr, rate);
  }
  instance->latency = instance->format->readLatency(instance);
}

void SetChainSampleRateAndBlockSize(PluginInstance* head, float rate, int32_t blockFrames) {
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    const bool newBlock = blockFrames > 0 && blockFrames != p->blockSize;
    const bool newRate = rate > 0.0f && rate != p->sampleRate;
    // A plug-in hears a new rate or block size only while it is off.
    if ((newBlock || newRate) && p->switchedOn != 0 && p->effect != nullptr) SuspendPlugin(p);
    if (newBlock) {
      p->blockSize = blockFrames;
      CallPluginDispatcher(p, effSetBlockSize, 0, blockFrames, nullptr, 0.0f);
    }
    SetPluginSampleRate(p, rate);
    const clap_plugin* plugin = p->clapPlugin;
    if (plugin != nullptr && (p->clapState == kClapInactive || p->clapState == kClapActivationFailed) &&
        plugin->activate != nullptr) {
      // A failed activation left the plug-in inactive: it is tried again.
      p->clapState = kClapInactive;
      // Pre-roll and the last block of a render call with fewer frames than
      // a full block: promise no minimum beyond one frame.
      const uint32_t most = uint32_t(std::max(p->blockSize, 1));
      bool active = false;
      CallIntoPlugin(p, PluginCallLock::kFree,
                     [&] { active = plugin->activate(plugin, double(p->sampleRate), 1, most); });
      SetClapState(p, active ? kClapActive : kClapActivationFailed);
    }
    if (p->bypassed == 0 && p->switchedOn == 0) ResumePlugin(p);
  }
}

int32_t SumChainLatency(PluginInstance* head, bool refresh, bool firstOnly) {
  int32_t sum = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    if (refresh) SetPluginSampleRate(p, p->sampleRate);
    sum += p->latency;
    if (firstOnly) break;
  }
  return sum;
}

uint8_t GetPluginStateFlags(const PluginInstance*) { return 0; }

void SavePluginSettings(const PluginInstance* instance, PluginInstanceSettings* settings) {
  *settings = {};
  settings->programs = instance->programs;
  settings->parameters = instance->parameters;
  settings->hostWord = instance->hostWord;
  settings->optionFlags = instance->optionFlags;
  settings->program = instance->currentProgram;
  settings->presetList = instance->presetList;
  settings->secondPresetList = instance->secondPresetList;
  settings->stateFlags = GetPluginStateFlags(instance);
  settings->rackColour = instance->rackColour;
  settings->midiKindFilter = instance->midiKindFilter;
  settings->midiChannelMask = instance->midiChannelMask;
  settings->midiOptions = instance->midiOptions;
  settings->bankSelect = instance->bankSelect;
  settings->midiOutputTarget = instance->midiOutputTarget;
  settings->shellId = instance->shellId;
  settings->clapFactoryIndex = instance->clapFactoryIndex;
  std::memcpy(settings->programName, instance->programName, sizeof(settings->programName));
  settings->programName[sizeof(settings->programName) - 1] = 0;
  std::memcpy(settings->controllerMask, instance->controllerMask, sizeof(settings->controllerMask));
  settings->synthPortId = instance->synthPortId;
  settings->midiDialect = instance->midiDialect;
}

void RestorePluginSettings(PluginInstance* instance, const PluginInstanceSettings* settings) {
  instance->hostWord = settings->hostWord;
  instance->midiKindFilter = settings->midiKindFilter;
  std::memcpy(instance->controllerMask, settings->controllerMask, sizeof(instance->controllerMask));
  instance->midiChannelMask = settings->midiChannelMask;
  instance->midiOptions = settings->midiOptions;
  instance->bankSelect = settings->bankSelect;
  instance->optionFlags = (settings->optionFlags & ~kInstanceOptionKeep) | (instance->optionFlags & kInstanceOptionKeep);
  if (settings->program >= -1) instance->currentProgram = settings->program;
  if (settings->programName[0] != 0) {
    const size_t length = strnlen(settings->programName, sizeof(instance->programName) - 1);
    std::memcpy(instance->programName, settings->programName, length);
    instance->programName[length] = 0;
  }
  instance->rackColour = settings->rackColour;
  instance->presetList = settings->presetList;
  instance->secondPresetList = settings->secondPresetList;
  instance->midiOutputTarget = settings->midiOutputTarget;
  constexpr uint32_t kDialectClap = 1u << 0, kDialectMidi = 1u << 1;
  if (settings->midiDialect == 0 && (instance->noteDialects & kDialectMidi) != 0) instance->midiDialect = 0;
  if (settings->midiDialect == 1 && (instance->noteDialects & kDialectClap) != 0) instance->midiDialect = 1;
  if ((instance->optionFlags & kInstanceOptionRecordMidi) != 0 && settings->midiOutputTarget == nullptr) {
    char buffer[256];
    ResolveMidiOutputTarget(buffer, instance, false);
  }
}
