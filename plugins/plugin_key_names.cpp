/*
 * Asks a loaded plug-in for the names it gives its keys, and makes a drum set of them for the soft
 * synth the current track plays through. A CLAP plug-in is read through its note-name extension,
 * an instance with only an effect through one dispatcher call per key; both fill the same list.
 * The drum set path first follows the track's output to a synth port, the instrument in that
 * port's rack and its plug-in list entry.
 */
#include "plugins/plugin_key_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/drum_sets.h"
#include "model/outputs_table_records.h"
#include "plugins/clap.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/synth_ports.h"
#include "plugins/vst2.h"
#include "plugins/vst2_host.h"

namespace {

// The most names asked for: every key on sixteen channels; a count past it
// is a plug-in's mistake.
constexpr uint32_t kMostNoteNames = 16 * kDrumPitchCount;

// A name of the plug-in's text, which may lack its terminator.
DrumKeyName KeyName(int32_t key, const char* text, size_t field) {
  // Byte 0 holds the length, so the text is cut to one byte less than the array.
  DrumKeyName name{key, {}};
  const size_t length = strnlen(text, field);
  name.name[0] = uint8_t(std::min<size_t>(length, sizeof name.name - 1));
  std::memcpy(name.name + 1, text, name.name[0]);
  return name;
}

std::vector<DrumKeyName> ReadVst2KeyNames(PluginInstance* instance) {
  std::vector<DrumKeyName> names;
  // currentProgram is -1 until one is set; program 0 is asked for then.
  const int32_t program = instance->currentProgram > 0 ? instance->currentProgram : 0;
  for (int32_t key = 0; key < kDrumPitchCount; ++key) {
    MidiKeyName asked{program, key, {}, 0, 0};
    // A zero answer means the key has no name, so the list may skip keys but stays in ascending
    // order.
    if (CallPluginDispatcher(instance, effGetMidiKeyName, 0, 0, &asked, 0.0f) == 0) continue;
    names.push_back(KeyName(key, asked.keyName, sizeof asked.keyName));
  }
  return names;
}

}  // namespace

std::vector<DrumKeyName> ReadPluginKeyNames(PluginInstance* instance) {
  std::vector<DrumKeyName> names;
  if (instance == nullptr) return names;
  if (instance->clapPlugin == nullptr) return instance->effect != nullptr ? ReadVst2KeyNames(instance) : names;
  const auto* noteNames = static_cast<const clap_plugin_note_name*>(instance->extNoteName);
  if (noteNames == nullptr || noteNames->count == nullptr || noteNames->get == nullptr) return names;
  const clap_plugin* plugin = instance->clapPlugin;
  const bool answered = CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
    const uint32_t count = std::min(noteNames->count(plugin), kMostNoteNames);
    for (uint32_t i = 0; i < count; ++i) {
      clap_note_name note{};
      // CLAP uses key -1 for a name that covers every key, which fits no single entry. Port and
      // channel are not looked at, so a key named on two channels is listed twice.
      if (!noteNames->get(plugin, i, &note) || note.key < 0 || note.key >= kDrumPitchCount) continue;
      names.push_back(KeyName(note.key, note.name, sizeof note.name));
    }
  });
  // Drops what was gathered before a failed call, so no partial list is returned.
  if (!answered) names.clear();
  return names;
}

OSErr MakeDrumSetFromPlugin(int16_t* outId) {
  *outId = 0;
  if (!HasCurrentTrack()) return kErrParam;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
  if (type != kDeviceTypeSoftSynth) return kErrParam;
  // A null at any step of this lookup carries through to a null entry, refused below.
  const SynthPort* synthPort = FindSynthPortById(port, kSynthPortHidden);
  PluginInstance* synth = synthPort != nullptr ? FindChainInstrument(synthPort->instance) : nullptr;
  const PluginListEntry* entry = synth != nullptr ? PluginEntryAt(synth->listIndex) : nullptr;
  // A bridged plug-in answers through its bridge, a shell's member through
  // its container: neither gives key names of its own.
  if (entry == nullptr || IsBridgedKind(entry->kind) || entry->kind == kPluginKindShellMember || synth->shellId != 0)
    return kErrParam;
  const std::vector<DrumKeyName> names = ReadPluginKeyNames(synth);
  // Named as the plug-in names itself, else as the plug-in list does.
  Str255 name;
  const size_t length = strnlen(synth->name, sizeof synth->name);
  name[0] = uint8_t(std::min<size_t>(length, sizeof name - 1));
  std::memcpy(name + 1, synth->name, name[0]);
  if (ConstStringPtr listed = PluginListEntryName(entry); name[0] == 0 && listed != nullptr) CopyPascalString(listed, name);
  return MakeDrumSetFromKeyNames(name, names, outId);
}
