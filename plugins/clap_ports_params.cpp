// What a CLAP plug-in offers the host: its extensions, asked for once per
// instance, its audio and note ports, and its parameter table. A table
// whose functions the host calls is taken only when none of them is null;
// otherwise the feature stays off as if the plug-in had no such extension.
#include <algorithm>
#include <new>

#include "plugins/clap_host.h"
#include "plugins/clap_port_channels.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"

namespace {

// Reads the table as a plain array of pointers, so it suits only extension structs made up of
// nothing but function pointers. With 8-byte pointers, a table of six functions is 48 / 8 = 6
// slots, and one null among them turns the whole table down.
template <typename Table>
bool Complete(const Table* table) {
  if (table == nullptr) return false;
  const auto* slots = reinterpret_cast<void* const*>(table);
  for (size_t i = 0; i < sizeof(Table) / sizeof(void*); ++i)
    if (slots[i] == nullptr) return false;
  return true;
}

// The gui table's functions the host calls; get_preferred_api and
// get_resize_hints are never called.
bool GuiComplete(const clap_plugin_gui* gui) {
  // Named slot by slot instead of going through Complete, which would refuse a gui for leaving one
  // of the two uncalled functions null.
  return gui != nullptr && gui->is_api_supported != nullptr && gui->create != nullptr && gui->destroy != nullptr &&
         gui->set_scale != nullptr && gui->get_size != nullptr && gui->can_resize != nullptr &&
         gui->adjust_size != nullptr && gui->set_size != nullptr && gui->set_parent != nullptr &&
         gui->set_transient != nullptr && gui->suggest_title != nullptr && gui->show != nullptr &&
         gui->hide != nullptr;
}

// Null stands both for an extension the plug-in lacks and for one with a gap in its table, so
// callers need a single null test before calling any function in it.
template <typename Table>
const Table* Extension(const clap_plugin* plugin, const char* id) {
  const auto* table = static_cast<const Table*>(plugin->get_extension(plugin, id));
  return Complete(table) ? table : nullptr;
}

constexpr uint32_t kNoteDialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;

// Adds to masks and totals that ScanClapPorts has just cleared; without the extension it returns
// early and those zeros stand.
void ScanAudioPorts(PluginInstance* instance) {
  const auto* ports = static_cast<const clap_plugin_audio_ports*>(instance->extAudioPorts);
  if (ports == nullptr) return;
  const clap_plugin* plugin = instance->clapPlugin;
  instance->records->process.audio_inputs_count = std::min(ports->count(plugin, true), kClapMaxPorts);
  const int64_t inputs = ClapPortChannels(ports, plugin, true);
  const uint32_t outputPorts = std::min(ports->count(plugin, false), kClapMaxPorts);
  int64_t outputs = 0;
  // Outputs are walked here rather than summed by ClapPortChannels because each port also sets
  // bits by its index. Ports of 2, 1 and 2 channels give outputs = 5 and stereoPins = 0b101.
  for (uint32_t i = 0; i < outputPorts; ++i) {
    clap_audio_port_info info{};
    if (!ports->get(plugin, i, false, &info)) continue;
    outputs += info.channel_count;
    // Ports past the masks' range still count their channels above; only their bits are left out,
    // which also keeps the shift within the word.
    if (i >= uint32_t(kPluginMaxPins)) continue;
    if (info.channel_count > 1) instance->stereoPins |= 1u << i;
    if (info.in_place_pair != CLAP_INVALID_ID) instance->inPlaceOutputs |= 1u << i;
  }
  // The sums are 64-bit because up to 256 counts of 32 bits each can exceed an int32_t; they are
  // clamped before being narrowed.
  instance->inputs = int32_t(std::min<int64_t>(inputs, kPluginMaxInputs));
  instance->outputs = int32_t(std::min<int64_t>(outputs, kPluginMaxOutputs));
  instance->pinCount = outputPorts > 0 ? 1 : 0;
}

// The first input port that speaks CLAP or MIDI notes settles the instance's note input, and later
// ones are not asked. A null entry skips only what is recorded in the list.
void ScanNotePorts(PluginInstance* instance, PluginListEntry* entry) {
  const auto* ports = static_cast<const clap_plugin_note_ports*>(instance->extNotePorts);
  if (ports == nullptr) return;
  const clap_plugin* plugin = instance->clapPlugin;
  const uint32_t inputPorts = std::min(ports->count(plugin, true), kClapMaxPorts);
  for (uint32_t i = 0; i < inputPorts; ++i) {
    clap_note_port_info info{};
    if (!ports->get(plugin, i, true, &info) || (info.supported_dialects & kNoteDialects) == 0) continue;
    if (entry != nullptr) entry->stateFlags |= kPluginStateInstrument;
    instance->noteDialects = info.supported_dialects;
    instance->wantsMidi = 1;
    // MIDI wins where a port offers both dialects: both or MIDI alone gives 0, CLAP alone gives 1.
    instance->midiDialect = (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0 ? 0 : 1;
    break;
  }
  const uint32_t outputPorts = std::min(ports->count(plugin, false), kClapMaxPorts);
  for (uint32_t i = 0; i < outputPorts && entry != nullptr; ++i) {
    clap_note_port_info info{};
    if (ports->get(plugin, i, false, &info) && (info.supported_dialects & kNoteDialects) != 0)
      entry->stateFlags |= kPluginStateSendsMidi;
  }
}

}  // namespace

void QueryClapPluginExtensions(PluginInstance* instance) {
  const clap_plugin* plugin = instance->clapPlugin;
  if (plugin == nullptr || instance->clapRequests[kClapRequestQueried] != 0) return;
  // Set before the plug-in is called: from inside get_extension it may call back into the host,
  // for instance to register a timer, which leads here again and must return at once. A null
  // clapPlugin leaves the mark clear, so a later call can still ask.
  instance->clapRequests[kClapRequestQueried] = 1;
  if (plugin->get_extension != nullptr) CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
    instance->extParams = Extension<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
    // Stored as returned, without the completeness test the other tables pass.
    instance->extQuickControls = plugin->get_extension(plugin, CLAP_EXT_QUICK_CONTROLS);
    instance->extAudioPorts = Extension<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
    const auto* gui = static_cast<const clap_plugin_gui*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    instance->extGui = GuiComplete(gui) ? gui : nullptr;
    instance->extTimerSupport = Extension<clap_plugin_timer_support>(plugin, CLAP_EXT_TIMER_SUPPORT);
    instance->extPosixFdSupport = Extension<clap_plugin_posix_fd_support>(plugin, CLAP_EXT_POSIX_FD_SUPPORT);
    instance->extThreadPool = Extension<clap_plugin_thread_pool>(plugin, CLAP_EXT_THREAD_POOL);
    instance->extPresetLoad = Extension<clap_plugin_preset_load>(plugin, CLAP_EXT_PRESET_LOAD);
    instance->extState = Extension<clap_plugin_state>(plugin, CLAP_EXT_STATE);
    instance->extNotePorts = Extension<clap_plugin_note_ports>(plugin, CLAP_EXT_NOTE_PORTS);
    instance->extLatency = Extension<clap_plugin_latency>(plugin, CLAP_EXT_LATENCY);
    instance->extNoteName = Extension<clap_plugin_note_name>(plugin, CLAP_EXT_NOTE_NAME);
  });
  if (instance->extGui != nullptr) {
    instance->editorFlags |= kEditorExists;
  } else if (instance->uiQueue == nullptr) {
    // Made only when no usable gui was found, including one refused by GuiComplete. If allocation
    // or Init fails, uiQueue stays null.
    auto* queue = new (std::nothrow) ClapEventList();
    if (queue != nullptr && queue->Init(768, 16, 256) != 0) {
      delete queue;
      queue = nullptr;
    }
    instance->uiQueue = queue;
  }
}

// The host record must be filled and clapPlugin set beforehand, since the parameter scan finds its
// instance through that record and does nothing otherwise. The resets come first because the port
// scans return early without their extension and only add bits to the masks.
void ScanClapPorts(PluginInstance* instance, PluginListEntry* entry) {
  QueryClapPluginExtensions(instance);
  instance->inputs = 0;
  instance->outputs = 0;
  instance->pinCount = 0;
  instance->stereoPins = 0;
  instance->inPlaceOutputs = 0;
  instance->records->process.audio_inputs_count = 0;
  RescanClapParams(&instance->records->hostRecord.host, CLAP_PARAM_RESCAN_ALL);
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
    ScanAudioPorts(instance);
    ScanNotePorts(instance, entry);
  });
  instance->programs = 0;
  instance->hostFlags |= kHostProgramChunks;
}

// Serves both the host's own scan and the plug-in's rescan call through the host params table. The
// flags do not narrow the work: ids, ranges and cookies are all read again.
void RescanClapParams(const clap_host* host, uint32_t flags) {
  PluginInstance* instance = ResolveClapHost(host);
  if (instance == nullptr) return;
  const auto* params = static_cast<const clap_plugin_params*>(instance->extParams);
  if (params == nullptr) return;
  // By the order of the states this covers active, processing, processing failed and stop
  // requested; a full rescan then leaves the present table as it is.
  if ((flags & CLAP_PARAM_RESCAN_ALL) != 0 && instance->clapState >= kClapActive &&
      instance->clapState <= kClapStopRequested)
    return;
  const clap_plugin* plugin = instance->clapPlugin;
  uint32_t reported = 0;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { reported = params->count(plugin); });
  const auto count = int32_t(std::min<uint32_t>(reported, uint32_t(kPluginMaxParameters)));
  // The old table goes before the new one is allocated, so a plug-in with no parameters or a
  // failed allocation ends with a null table and both counts at zero.
  delete[] instance->clapParameters;
  instance->clapParameters = nullptr;
  instance->clapParameterCount = 0;
  instance->parameters = 0;
  if (count == 0) return;
  auto* table = new (std::nothrow) ClapParameterEntry[size_t(count)];
  auto* info = new (std::nothrow) clap_param_info;
  if (table == nullptr || info == nullptr) {
    delete[] table;
    delete info;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    *info = {};
    ClapParameterEntry& entry = table[i];
    // Every slot starts out as hidden, and one that is hidden or not described stays so instead of
    // being dropped. The table index therefore remains the plug-in's own parameter index: with the
    // second of three hidden, the count is still 3 and the third keeps index 2.
    entry = {CLAP_INVALID_ID, 0.0, 0.0, nullptr};
    bool described = false;
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { described = params->get_info(plugin, uint32_t(i), info); });
    if (!described) continue;
    if ((info->flags & CLAP_PARAM_IS_HIDDEN) != 0) continue;
    entry.id = info->id;
    entry.cookie = info->cookie;
    entry.minimum = info->min_value;
    entry.maximum = info->max_value;
  }
  delete info;
  // Published only once filled, so a lookup made during the get_info calls finds no parameters
  // rather than half a table.
  instance->clapParameters = table;
  instance->clapParameterCount = count;
  instance->parameters = count;
}
