#include "plugins/plugin_key_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/drum_sets.h"
#include "plugins/clap.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_instance.h"

namespace {

// The most names asked for: every key on sixteen channels; a count past it
// is a plug-in's mistake.
constexpr uint32_t kMostNoteNames = 16 * kDrumPitchCount;

}  // namespace

std::vector<DrumKeyName> ReadPluginKeyNames(PluginInstance* instance) {
  std::vector<DrumKeyName> names;
  if (instance == nullptr || instance->clapPlugin == nullptr) return names;
  const auto* noteNames = static_cast<const clap_plugin_note_name*>(instance->extNoteName);
  if (noteNames == nullptr || noteNames->count == nullptr || noteNames->get == nullptr) return names;
  const clap_plugin* plugin = instance->clapPlugin;
  const bool answered = CallIntoPlugin(instance, PluginCallLock::kFree, [&] {
    const uint32_t count = std::min(noteNames->count(plugin), kMostNoteNames);
    for (uint32_t i = 0; i < count; ++i) {
      clap_note_name note{};
      if (!noteNames->get(plugin, i, &note) || note.key < 0 || note.key >= kDrumPitchCount) continue;
      DrumKeyName name{note.key, {}};
      // The plug-in's text may lack its terminator.
      const size_t length = strnlen(note.name, sizeof note.name);
      name.name[0] = uint8_t(std::min<size_t>(length, sizeof name.name - 1));
      std::memcpy(name.name + 1, note.name, name.name[0]);
      names.push_back(name);
    }
  });
  if (!answered) names.clear();
  return names;
}
