// The library's entry, under both names hosts look for: "VSTPluginMain"
// and the older "main", one routine behind an assembler name. A host that
// does not tell its version gets no effect.
#include <new>

#include "metronome/metronome_plugin.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  auto* plugin = new (std::nothrow) MetronomePlugin(host);
  return plugin != nullptr ? plugin->GetAeffect() : nullptr;
}

extern "C" __attribute__((visibility("default"), alias("VSTPluginMain"))) AEffect* MetronomeOlderEntry(
    audioMasterCallback host) __asm__("main");
