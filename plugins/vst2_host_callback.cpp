// The host callback every VST 2 plug-in calls: what the host answers to each
// request, and the MIDI a plug-in sends back. It runs on whatever thread the
// plug-in calls from, so it never blocks: what only the user-interface
// thread may do (a new channel count or latency) is noted for its service
// pass, and idle work runs only on the user-interface thread. Everything a
// plug-in hands in (event lists, strings, sizes, opcodes) is input and is
// bounded before it is used.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/alias_records.h"
#include "core/thread_roles.h"
#include "core/ui_hooks.h"
#include "model/audio_hooks.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/menu_switches.h"
#include "model/tempo_table.h"
#include "midi/clock/transport_state.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/plugin_time_info.h"
#include "plugins/vst2_host.h"

int32_t gCurrentShellId = 0;
int32_t gCreationBlockSize = 0;
uint8_t gNeedIdleDuringCreate = 0;
uint32_t gUnansweredOpcodes[2] = {0, 0};

namespace {

constexpr intptr_t kHostVersion = 2400;
constexpr char kVendorString[] = "DevuvaRuzirudeda";
// "Kestel" and the trade mark sign U+2122 in UTF-8.
constexpr char kProductString[] = "Kestel\xE2\x84\xA2";
constexpr intptr_t kAutomatableParameters = 65536;
constexpr int32_t kRecordMidiIndex = 666;
constexpr intptr_t kRefreshParametersIndex = intptr_t(0xDEADBEEF);
// audioMasterTempoAt answers BPM x 10000: tenths of BPM x 1000.
constexpr intptr_t kTempoAtScale = 1000;
constexpr int32_t kTempoWithoutSection = 1000;  // 100.0 BPM in tenths
// Process levels.
constexpr intptr_t kLevelUserInterface = 1, kLevelRealtime = 2, kLevelOffline = 4;

// A MIDI event record a plug-in hands in is never larger than this.
constexpr int32_t kMaxEventBytes = 1024;
// A MIDI event's size as the list states it: the record after its first
// two fields.
constexpr int32_t kMidiEventBytes = int32_t(sizeof(VstMidiEvent) - 2 * sizeof(int32_t));
// A window content a plug-in asks for is bounded to a sane screen area.
constexpr intptr_t kMaxEditorSide = 16384;

// The 10 capabilities the host has, answered 1 by audioMasterCanDo.
constexpr const char* kCapabilities[] = {
    "sendVstEvents",      "sendVstMidiEvent", "sendVstTimeInfo",  "receiveVstEvents",
    "receiveVstMidiEvent", "acceptIOChanges",  "sizeWindow",       "supplyIdle",
    "sendVstMidiEventFlagIsRealtime", "shellCategory"};

// One idle run at a time.
std::atomic<bool> gIdleRunning{false};

bool OnEngineThread() { return gEngineContext != nullptr; }

void NoteUnanswered(int32_t opcode) {
  // Only opcodes with a bit in the two words are recorded; any other
  // number a plug-in passes (negative, 64 and above) is just not answered.
  if (opcode < 0 || opcode >= 64) return;
  __atomic_fetch_or(&gUnansweredOpcodes[opcode / 32], uint32_t(1) << (opcode % 32), __ATOMIC_RELAXED);
}

void CopyHostString(void* ptr, const char* text, size_t size) {
  if (ptr != nullptr) memcpy(ptr, text, size);
}

bool IsCapability(const char* text) {
  if (text == nullptr) return false;
  for (const char* capability : kCapabilities) {
    // strncmp stops at the table's terminator: an unterminated plug-in
    // string is never read past the capability's length + 1.
    if (strncmp(text, capability, strlen(capability) + 1) == 0) return true;
  }
  return false;
}

// Idle work for a plug-in that waits for its host: only on the
// user-interface thread, never inside another idle run or while a beep
// (a menu command or modal pass) is pending.
void RunPluginIdle() {
  if (OnEngineThread() || CurrentThreadRole() != ThreadRole::kUserInterface || gBeepPending != 0) return;
  bool expected = false;
  if (!gIdleRunning.compare_exchange_strong(expected, true)) return;
  // What the pump runs may change the current resource file.
  const ResFileRef resources = TbResourceFileCurrent();
  gPluginScreen.RunPendingMessages();
  TbResourceFileUse(resources);
  gIdleRunning.store(false);
}

// Output channels of the routed pins: the pins up to the last one that is
// routed somewhere, a stereo pin counting two.
int32_t RoutedPinChannels(const PluginInstance* instance) {
  const int32_t pins = std::min<int32_t>(instance->pinCount, kPluginMaxPins);
  int32_t last = -1;
  for (int32_t pin = 0; pin < pins; ++pin)
    if (instance->pinKinds[pin] != kPinNotRouted) last = pin;
  int32_t channels = 0;
  for (int32_t pin = 0; pin <= last; ++pin) channels += (instance->stereoPins >> pin & 1u) != 0 ? 2 : 1;
  return channels;
}

intptr_t PinConnected(const PluginInstance* instance, int32_t index) {
  if (instance == nullptr || (instance->hostFlags & kHostOutputsAlwaysConnected) != 0 || instance->pinCount == 0)
    return 0;
  return index < RoutedPinChannels(instance) ? 0 : 1;
}

// The frames of the blocks the plug-in is given: what it was told, else
// what its creation is about to tell it, else the engine's.
intptr_t BlockSizeFor(const PluginInstance* instance) {
  if (instance != nullptr && instance->blockSize > 0) return instance->blockSize;
  if (const int32_t creating = __atomic_load_n(&gCreationBlockSize, __ATOMIC_RELAXED); creating > 0) return creating;
  return PluginEngineBlockSize();
}

bool TransportPlaying() { return (gTransportRequest.load() & kTransportPlay) != 0; }

intptr_t TempoAt(intptr_t samplePosition) {
  // A plug-in's own thread is told the tempo last worked out.
  if (OnPluginsOwnThread())
    return intptr_t(GetPluginTimeInfo(kVstTempoValid, nullptr)->tempo * 10.0 + 0.5) * kTempoAtScale;
  Section* section = gPlayChainStart.load();
  if (section == nullptr) return kTempoWithoutSection * kTempoAtScale;
  ConductorState state = gConductorState;
  int32_t tick = 1;
  if (TransportPlaying() && samplePosition != 0) tick = int32_t(PluginTickAtSample(double(samplePosition), PluginEngineSampleRate(), section));
  GetConductorStateAt(tick, section, &state);
  return intptr_t(ScaleTempo(state.tempo, 0)) * kTempoAtScale;
}

// The folder of the instance's plug-in file, ending in '/'; one buffer per
// thread, as the answer is a pointer the plug-in reads after the call.
intptr_t PluginDirectory(const PluginInstance* instance) {
  thread_local char directory[kMaxNativePath + 2];
  const PluginListEntry* entry = instance != nullptr ? PluginEntryAt(instance->listIndex) : nullptr;
  if (entry == nullptr) return 0;
  FileSpec spec = {};
  bool changed = false;
  if (ResolveAliasToSpec(entry->fileReference, &spec, &changed) != noErr) return 0;
  std::string path = SpecPath(&spec);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return 0;
  path.resize(slash + 1);
  if (path.size() + 1 > sizeof directory) return 0;
  memcpy(directory, path.c_str(), path.size() + 1);
  return reinterpret_cast<intptr_t>(directory);
}

intptr_t SizeWindow(const PluginInstance* instance, int32_t width, intptr_t height) {
  if (width <= 0 || height <= 0 || width > kMaxEditorSide || height > kMaxEditorSide) return -1;
  return SizePluginEditorWindow(instance, width, int32_t(height)) ? 1 : -1;
}

intptr_t ProcessEventsFromPlugin(PluginInstance* instance, int32_t index, const VstEvents* events) {
  if (instance == nullptr || events == nullptr) return 0;
  if (index != kRecordMidiIndex && (instance->optionFlags & kInstanceOptionRecordMidi) == 0) return 0;
  const int32_t count = std::clamp(events->numEvents, 0, kMaxPluginEventsPerList);
  const bool engine = OnEngineThread();
  // The list runs on past its declared two entries.
  const VstEvent* const* entries = events->events;
  for (int32_t i = 0; i < count; ++i) {
    const VstEvent* event = entries[i];
    if (event == nullptr || event->type != kVstMidiType) continue;
    if (event->byteSize < kMidiEventBytes || event->byteSize > kMaxEventBytes) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const uint8_t status = uint8_t(midi->midiData[0]);
    const uint8_t type = status & 0xF0;
    const uint8_t data1 = uint8_t(midi->midiData[1]);
    const uint8_t data2 = type == 0xC0 || type == 0xD0 ? 255 : uint8_t(midi->midiData[2]);
    const int32_t position = int32_t(PluginEventTicks(midi->deltaFrames) + 0.5);
    gGenerators.RecordPluginMidi(status, data1, data2, position, instance->midiOutputTarget, 1);
    if (engine && status < 0xA0 && midi->noteLength != 0) {
      const int64_t endFrame = int64_t(midi->deltaFrames) + midi->noteLength;
      const int32_t endPosition = int32_t(PluginEventTicks(endFrame) + 0.5);
      gGenerators.RecordPluginMidi(uint8_t(0x80 | (status & 0x0F)), data1, data2, endPosition,
                                   instance->midiOutputTarget, 1);
    }
  }
  return 1;
}

// A change of the channel counts: applied at once on the user-interface
// thread, else noted for its service pass (never by the engine thread).
intptr_t IoChanged(PluginInstance* instance, AEffect* effect) {
  if (instance == nullptr) return 0;
  if (CurrentThreadRole() == ThreadRole::kUserInterface && !OnEngineThread()) ApplyPluginHostChanges(instance);
  else NotePluginHostChange(effect);
  return 1;
}

intptr_t UpdateDisplay(PluginInstance* instance) {
  if (instance == nullptr) return 1;
  if ((__atomic_load_n(&instance->editorFlags, __ATOMIC_RELAXED) & kEditorProgramChanging) != 0) return 1;
  // A display change pending: run flags bits 6 and 7 become 1 and 0.
  __atomic_fetch_and(&instance->runFlags, uint8_t(~(kRunProgramChanged | kRunProgramDisplayChanged)),
                     __ATOMIC_RELAXED);
  __atomic_fetch_or(&instance->runFlags, kRunProgramDisplayChanged, __ATOMIC_RELAXED);
  gPendingWindowUpdates.fetch_or(0x4010, std::memory_order_relaxed);
  return 1;
}

}  // namespace

intptr_t HostCallbackVst2(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
  PluginInstance* const instance = effect != nullptr ? FindInstanceForEffect(effect) : nullptr;
  switch (opcode) {
    case audioMasterAutomate: return 1;
    case audioMasterVersion: return kHostVersion;
    case audioMasterCurrentId: return __atomic_load_n(&gCurrentShellId, __ATOMIC_RELAXED);
    case audioMasterIdle: RunPluginIdle(); return 1;
    case audioMasterPinConnected: return PinConnected(instance, index);
    case audioMasterWantMidi:
      if (instance != nullptr) __atomic_store_n(&instance->wantsMidi, uint8_t(1), __ATOMIC_RELAXED);
      return 1;
    case audioMasterGetTime: return reinterpret_cast<intptr_t>(GetPluginTimeInfo(int32_t(value), instance));
    case audioMasterProcessEvents:
      return ProcessEventsFromPlugin(instance, index, static_cast<const VstEvents*>(ptr));
    case audioMasterTempoAt: return TempoAt(value);
    case audioMasterGetNumAutomatableParameters: return kAutomatableParameters;
    case audioMasterIOChanged: return IoChanged(instance, effect);
    case audioMasterNeedIdle:
      if (instance != nullptr) __atomic_fetch_or(&instance->editorFlags, kEditorWantsIdle, __ATOMIC_RELAXED);
      else __atomic_store_n(&gNeedIdleDuringCreate, uint8_t(2), __ATOMIC_RELAXED);
      return 1;
    case audioMasterSizeWindow: return SizeWindow(instance, index, value);
    case audioMasterGetSampleRate: return intptr_t(PluginEngineSampleRate());
    case audioMasterGetBlockSize: return BlockSizeFor(instance);
    case audioMasterGetCurrentProcessLevel:
      if (gAudioEngine.OfflineRenderRunning()) return kLevelOffline;
      return OnEngineThread() ? kLevelRealtime : kLevelUserInterface;
    case audioMasterGetAutomationState: return gSettingsBlock[kSettingAutomation] & kAutomationPlaybackOn;
    case audioMasterGetVendorString: CopyHostString(ptr, kVendorString, sizeof kVendorString); return 1;
    case audioMasterGetProductString: CopyHostString(ptr, kProductString, sizeof kProductString); return 1;
    case audioMasterGetVendorVersion: return gProgramVersionWord;
    case audioMasterVendorSpecific:
      if (index == int32_t(kRefreshParametersIndex) && value == 0 && ptr != nullptr && instance != nullptr) {
        RefreshPluginParameterCount(instance);
        return 1;
      }
      return 0;
    case audioMasterCanDo: return IsCapability(static_cast<const char*>(ptr)) ? 1 : 0;
    case audioMasterGetDirectory: return PluginDirectory(instance);
    case audioMasterUpdateDisplay: return UpdateDisplay(instance);
    case audioMasterBeginEdit: return 1;
    case audioMasterEndEdit: RequestParameterEditFlush(); return 1;
    default: NoteUnanswered(opcode); return 0;
  }
}

void RefreshPluginParameterCount(PluginInstance* instance) {
  if (instance == nullptr || instance->effect == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(instance->lock);
  const int32_t count = std::clamp(instance->effect->numParams, 0, kPluginMaxParameters);
  if (count == instance->parameters) return;
  // The properties were made for the old count; the file may hold some
  // for the new one.
  FreeParameterProperties(instance);
  instance->parameters = count;
  if (count > 0) AccessParameterPropertyFile(instance, count, false);
}
