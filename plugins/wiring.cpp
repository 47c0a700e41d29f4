// The slots of gPluginHost that racks, their release, the racks the undo
// store keeps, the soft synths' state and editor windows' places an undo
// step keeps, the plug-ins that are MIDI input sources and the Metronome
// answer.
#include "plugins/wiring.h"

#include "core/pascal_strings.h"
#include "model/plugins_hooks.h"
#include "platform/memory.h"
#include "plugins/metronome_loading.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "plugins/rack_undo.h"
#include "plugins/saved_racks.h"
#include "plugins/synth_ports.h"
#include "plugins/undo_plugin_state.h"

namespace {

constexpr int32_t kRoutedPins = 32;

OSErr OutputRouting(void* instance, int32_t output, uint8_t* port, uint8_t* deviceType, uint8_t* third,
                    bool asPresent) {
  if (output < 0 || output >= kRoutedPins || instance == nullptr) return kErrParam;
  return GetPluginOutputRouting(static_cast<PluginInstance*>(instance), output, port, deviceType, third, asPresent);
}

void SetOutputRouting(void* instance, int32_t output, uint8_t port, uint8_t deviceType, uint8_t third) {
  if (output < 0 || output >= kRoutedPins || instance == nullptr) return;
  SetChainOutputRouting(static_cast<PluginInstance*>(instance), output, port, deviceType, third);
}

// The output pin pairs of the instance, a pair stereo when its bit of the
// instance's stereo pins is set.
int32_t OutputPairs(void* instance, uint32_t* stereoMask) {
  const auto* plugin = static_cast<const PluginInstance*>(instance);
  *stereoMask = plugin != nullptr ? plugin->stereoPins : 0;
  return plugin != nullptr ? (plugin->outputs + 1) / 2 : 0;
}

// The n-th loaded plug-in that sends MIDI, in list order: its unique id
// names it as an input source, the list's name is its name; 0 when fewer
// are loaded.
int32_t MidiPluginSource(int32_t n, StringPtr name) {
  for (int32_t i = 0; i < gPluginCount; ++i) {
    const PluginListEntry* entry = PluginEntryAt(i);
    if (entry == nullptr || entry->liveInstances <= 0 || (entry->stateFlags & kPluginStateSendsMidi) == 0 ||
        entry->uniqueId == 0)
      continue;
    if (n-- > 0) continue;
    if (name != nullptr) CopyPascalString(entry->name, name);
    return int32_t(entry->uniqueId);
  }
  return 0;
}

}  // namespace

void WirePluginHost() {
  gPluginHost.BuildPluginList = BuildPluginList;
  gPluginHost.RemoveRackPlugins = RemoveRackPlugins;
  gPluginHost.KeepRackForUndo = [](void* chain) { return KeepRackForUndo(static_cast<PluginInstance*>(chain)); };
  gPluginHost.ParkRackForUndo = [](void* chain) { return ParkRackForUndo(static_cast<PluginInstance*>(chain)); };
  gPluginHost.RestoreRackFromUndo = [](Handle rack, Handle owner) -> void* {
    return RestoreRackFromUndo(rack, owner);
  };
  gPluginHost.ReleasePluginChain = [](Handle data, void* chain) {
    RemoveAllPluginsOfChannel(data, static_cast<PluginInstance*>(chain));
  };
  gPluginHost.CapturePluginWindowPlacements = CapturePluginWindowPlacements;
  gPluginHost.SavePluginStateForUndo = SavePluginStateForUndo;
  gPluginHost.RestorePluginStateFromUndo = RestorePluginStateFromUndo;
  gPluginHost.GetMidiPluginSource = MidiPluginSource;
  gPluginHost.GetMetronomePlugin = []() -> void* { return GetMetronomeInstance(); };
  gPluginHost.GetMetronomePluginPort = [] {
    LoadMetronomePlugin(false);
    return kMetronomeSynthPort;
  };
  gPluginHost.GetPluginOutputRouting = OutputRouting;
  gPluginHost.SetPluginOutputRouting = SetOutputRouting;
  gPluginHost.GetPluginOutputPairs = OutputPairs;
  WireSavedRacks();
}
