// What a VST 2 library says of itself, read the plainest way a host can:
// dlopen, the entry ("VSTPluginMain", then "main"), the effect record's
// fields, effOpen/effClose, dlclose. The scan tests compare the program's
// list and cache with it, so it shares no code with the program's loading
// or probing. Beside it, the set of libraries mapped in this process, to
// see that a scan loaded none.
#pragma once
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <set>
#include <string>

#include "plugins/vst2.h"

struct PlainVst2Facts {
  bool loaded = false;  // dlopen succeeded
  bool entry = false;   // an entry was exported
  bool effect = false;  // the entry made an effect with the VST 2 magic
  uint32_t uniqueId = 0;
  int32_t inputs = 0;
  int32_t outputs = 0;
  bool synth = false;
  bool editor = false;
  bool sendsMidi = false;
  int32_t category = 0;
  std::string vendor;  // effGetVendorString's answer
};

inline PlainVst2Facts ReadPlainVst2(const std::string& path) {
  PlainVst2Facts facts;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return facts;
  facts.loaded = true;
  void* symbol = dlsym(library, "VSTPluginMain");
  if (symbol == nullptr) symbol = dlsym(library, "main");
  if (symbol != nullptr) {
    facts.entry = true;
    const audioMasterCallback host = [](AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
      return opcode == audioMasterVersion ? 2400 : 0;
    };
    AEffect* effect = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(symbol)(host);
    if (effect != nullptr && effect->magic == kEffectMagic && effect->dispatcher != nullptr) {
      facts.effect = true;
      facts.uniqueId = uint32_t(effect->uniqueID);
      facts.inputs = effect->numInputs;
      facts.outputs = effect->numOutputs;
      facts.synth = (effect->flags & effFlagsIsSynth) != 0;
      facts.editor = (effect->flags & effFlagsHasEditor) != 0;
      effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
      facts.category = int32_t(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f));
      char canDo[] = "sendVstMidiEvent";
      facts.sendsMidi = effect->dispatcher(effect, effCanDo, 0, 0, canDo, 0.0f) > 0;
      char vendor[256] = {};
      if (effect->dispatcher(effect, effGetVendorString, 0, 0, vendor, 0.0f) != 0) facts.vendor = vendor;
      effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
  }
  dlclose(library);
  return facts;
}

inline std::set<std::string> LoadedObjects() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}
