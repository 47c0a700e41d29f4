// Loading the audio click. The program's own Metronome sits beside the
// program as "Metronome.so" and is tried first; an entry of the plug-in
// list is taken only when its plug-in reports the Metronome's unique id,
// so that no other plug-in that happens to carry the name becomes the
// click.
#include "plugins/metronome_loading.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "midi/files/metronome_settings.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/engine_warning_bits.h"
#include "platform/memory.h"
#include "platform/program_path.h"
#include "platform/status.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "plugins/vst2.h"

namespace {

constexpr char kMetronomeFileName[] = "Metronome.so";
constexpr auto kMetronomeName = PStringLiteral("Metronome");
// The longest path the plug-in list keeps.
constexpr size_t kMaxPluginPath = 260;
constexpr int32_t kMaxExecutablePath = 4096;

std::string ProgramFolder() {
  char path[kMaxExecutablePath];
  if (ProgramFilePath(path, sizeof path) != noErr) return {};
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, size_t(slash - path)) : std::string();
}

bool FileExists(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool NameHasMetronome(const PluginListEntry* entry) {
  const size_t length = entry->name[0] < sizeof entry->name ? entry->name[0] : sizeof entry->name - 1;
  const std::string name(reinterpret_cast<const char*>(entry->name + 1), length);
  return name.find("Metronome") != std::string::npos;
}

bool IsMetronomeLoaded() { return GetMetronomeInstance() != nullptr; }

}  // namespace

int32_t ListMetronomeInFolder(const std::string& folder) {
  if (folder.empty()) return -1;
  const std::string path = folder + "/" + kMetronomeFileName;
  if (path.size() >= kMaxPluginPath || !FileExists(path)) return -1;
  const int32_t before = gPluginCount;
  if (AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, kMetronomeName, path.c_str(), 0, 0.0) != noErr ||
      gPluginCount <= before)
    return -1;
  return gPluginCount - 1;
}

PluginInstance* GetMetronomeInstance() { return ChannelRackHead(gMetronomeChannelData); }

OSErr InstantiateMetronome(int32_t listIndex) {
  PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr) return kMsgPluginNotLoaded;
  if (gMetronomeChannelData == 0) {
    const float rate = gAudioEngine.AudioDeviceSampleRate();
    const OSErr status = NewAudioChannelData(&gMetronomeChannelData, rate > 0.0f ? rate : kDefaultDeviceSampleRate);
    if (status != noErr) return status;
    // The click track is a track's channel, not a mixer channel's.
    AudioChannelDataOf(gMetronomeChannelData)->flags &= uint8_t(~kAudioDataNotTrackSlot);
  }
  const OSErr status = InsertFromManager(gMetronomeChannelData, listIndex, kMetronomeSynthPort);
  PluginInstance* instance = GetMetronomeInstance();
  const bool ours = status == noErr && instance != nullptr && instance->effect != nullptr &&
                    instance->effect->uniqueID == kMetronomeUniqueId;
  if (!ours) {
    ReleaseMetronomePlugin();
    return status != noErr ? status : OSErr(kMsgPluginNotLoaded);
  }
  entry->optionFlags |= kPluginOptionCanReplace;
  if (gMetronomeAudioOutput.deviceType != 0)
    SetChainOutputRouting(instance, 0, gMetronomeAudioOutput.port, gMetronomeAudioOutput.deviceType,
                          uint8_t(gMetronomeAudioOutput.routing));
  return noErr;
}

OSErr LoadMetronomePlugin(bool retry) {
  if (IsMetronomeLoaded()) return noErr;
  OSErr status = kMsgPluginNotLoaded;
  const int32_t beside = ListMetronomeInFolder(ProgramFolder());
  if (beside >= 0) status = InstantiateMetronome(beside);
  for (int32_t i = 0; i < gPluginCount && !IsMetronomeLoaded(); ++i) {
    const PluginListEntry* entry = PluginEntryAt(i);
    if (i == beside || entry == nullptr || !NameHasMetronome(entry)) continue;
    // An entry already probed names its plug-in's id: only ours is tried.
    if (entry->uniqueId != 0 && entry->uniqueId != uint32_t(kMetronomeUniqueId)) continue;
    status = InstantiateMetronome(i);
  }
  (void)retry;  // the program's folder was looked at first: there is nothing more to list
  const PluginInstance* instance = GetMetronomeInstance();
  const bool onItsPort = instance != nullptr && instance->synthPortId == kMetronomeSynthPort;
  gAudioEngine.SetEngineWarning(kWarningMetronomeFailed, !onItsPort);
  if (!onItsPort) {
    RequestWindowUpdate(kKindGraphicEditor);
    return status != noErr ? status : OSErr(kMsgPluginNotLoaded);
  }
  return noErr;
}

void ReleaseMetronomePlugin() {
  if (gMetronomeChannelData == 0) return;
  RemoveAllPluginsOfChannel(gMetronomeChannelData, nullptr);
  TbHandleDispose(gMetronomeChannelData);
  gMetronomeChannelData = 0;
  // Without a channel, port 254 is hidden.
  RebuildSynthPorts();
}
