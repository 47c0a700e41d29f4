// tp_clap_ids.so: the smallest CLAP library, for probing: a plug-in factory
// of one descriptor whose id ends in bytes that do not make a whole word,
// one of them above 127. TP_CLAP_IDS_MODE "init-fails" makes init answer
// false, "no-factory" makes get_factory answer null.
#include <cstdlib>
#include <cstring>

#include "plugins/clap.h"
#include "tests/test_plugins/tp_interface.h"

#define TP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool Mode(const char* mode) {
  const char* text = std::getenv(kTpClapIdsModeEnv);
  return text != nullptr && std::strcmp(text, mode) == 0;
}

const clap_plugin_descriptor kDescriptor = {kClapHostVersion, kTpClapIdsId, "Probe Me", "Kestel Tests", nullptr,
                                            nullptr, nullptr, "1.0.0", nullptr, nullptr};

uint32_t Count(const clap_plugin_factory*) { return 1; }
const clap_plugin_descriptor* Descriptor(const clap_plugin_factory*, uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
const clap_plugin* Create(const clap_plugin_factory*, const clap_host*, const char*) { return nullptr; }

const clap_plugin_factory kFactory = {Count, Descriptor, Create};

bool Init(const char*) { return !Mode("init-fails"); }
void Deinit() {}
const void* Factory(const char* id) {
  return !Mode("no-factory") && std::strcmp(id, "clap.plugin-factory") == 0 ? &kFactory : nullptr;
}

}  // namespace

TP_EXPORT const clap_plugin_entry clap_entry = {kClapHostVersion, Init, Deinit, Factory};
