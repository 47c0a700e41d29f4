// The probing helper: a small process of its own that loads plug-in
// libraries for the program and says what each holds, so that a library
// that crashes or hangs while it loads takes only the helper down. It
// starts with nothing of the program in it (no threads, no locks), serves
// one request after another on its socket, and ends when the program
// closes it. What the libraries print reaches the program through the
// helper's standard output and error.
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugins/clap.h"
#include "plugins/clap_identity.h"
#include "plugins/clap_port_channels.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe_wire.h"
#include "plugins/vst2.h"

namespace {

// The largest block a library may free that the helper keeps for the next.
constexpr int kKeptAllocation = 64 << 20;

// Answers what a plug-in asks while it is made: the interface version it
// speaks and, for a shell, no member chosen.
intptr_t ProbeHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

bool ReadAll(int fd, void* buffer, size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= size_t(got);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put <= 0) return false;
    bytes += put;
    size -= size_t(put);
  }
  return true;
}

void ProbeVst2(AEffect* (*entry)(audioMasterCallback), ProbeAnswer* answer) {
  AEffect* effect = entry(ProbeHostCallback);
  if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher == nullptr) return;
  answer->format = kProbeFormatVst2;
  answer->uniqueId = uint32_t(effect->uniqueID);
  answer->inputCount = int16_t(effect->numInputs);
  answer->outputCount = int16_t(effect->numOutputs);
  if (effect->flags & effFlagsIsSynth) answer->stateFlags |= kPluginStateInstrument;
  if (effect->flags & effFlagsHasEditor) answer->stateFlags |= kPluginStateHasEditor;
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  answer->category = int32_t(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f));
  char canDo[] = "sendVstMidiEvent";
  if (effect->dispatcher(effect, effCanDo, 0, 0, canDo, 0.0f) > 0) answer->stateFlags |= kPluginStateSendsMidi;
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// The host a CLAP plug-in is made with here: it offers nothing.
const void* ProbeHostExtension(const clap_host*, const char*) { return nullptr; }
void ProbeHostRequest(const clap_host*) {}
const clap_host kProbeHost = {kClapHostVersion, nullptr, "kestel_plugin_probe", "", "", "1.0.0",
                              ProbeHostExtension, ProbeHostRequest, ProbeHostRequest, ProbeHostRequest};

void KeepFeatures(const clap_plugin_descriptor* descriptor, ProbeAnswer* answer) {
  size_t used = 0;
  for (const char* const* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature) {
    const size_t length = std::strlen(*feature);
    if (length == 0 || std::memchr(*feature, ';', length) != nullptr || used + length + 1 >= kProbeFeaturesSize)
      continue;
    std::memcpy(answer->features + used, *feature, length);
    answer->features[used + length] = ';';
    used += length + 1;
  }
}

// The channels of the first plug-in's audio ports: it is made and asked.
void CountClapChannels(const clap_plugin_factory* factory, const char* id, ProbeAnswer* answer) {
  if (factory->create_plugin == nullptr) return;
  const clap_plugin* plugin = factory->create_plugin(factory, &kProbeHost, id);
  if (plugin == nullptr) return;
  if (plugin->init != nullptr && plugin->init(plugin) && plugin->get_extension != nullptr) {
    const auto* ports = static_cast<const clap_plugin_audio_ports*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    answer->inputCount = int16_t(std::min<int64_t>(ClapPortChannels(ports, plugin, true), INT16_MAX));
    answer->outputCount = int16_t(std::min<int64_t>(ClapPortChannels(ports, plugin, false), INT16_MAX));
  }
  if (plugin->destroy != nullptr) plugin->destroy(plugin);
}

void ProbeClap(const clap_plugin_entry* entry, const char* path, ProbeAnswer* answer) {
  if (entry->init == nullptr || entry->get_factory == nullptr || !entry->init(path)) return;
  const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory("clap.plugin-factory"));
  if (factory != nullptr && factory->get_plugin_count != nullptr && factory->get_plugin_descriptor != nullptr &&
      factory->get_plugin_count(factory) > 0) {
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (descriptor != nullptr && descriptor->id != nullptr) {
      answer->format = kProbeFormatClap;
      answer->uniqueId = ClapIdentityOfId(descriptor->id);
      KeepFeatures(descriptor, answer);
      CountClapChannels(factory, descriptor->id, answer);
    }
  }
  if (entry->deinit != nullptr) entry->deinit();
}

ProbeAnswer Probe(const char* path) {
  ProbeAnswer answer{};
  // Kept mapped until the helper ends: the plug-ins of one family share a
  // large core library, which would otherwise be loaded and relocated again
  // for every one of them.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    answer.format = kProbeFormatUnloadable;
    return answer;
  }
  void* vst = dlsym(library, "VSTPluginMain");
  if (vst == nullptr) vst = dlsym(library, "main");
  if (vst != nullptr) {
    ProbeVst2(reinterpret_cast<AEffect* (*)(audioMasterCallback)>(vst), &answer);
  } else if (const auto* clap = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry")); clap != nullptr) {
    ProbeClap(clap, path, &answer);
  }
  dlclose(library);
  return answer;
}

}  // namespace

int main() {
  // Plug-ins allocate their buffers as they are made and free them as they
  // close, the next library alike: memory kept from one to the next is not
  // mapped, faulted in and given back again for every library.
  mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
  mallopt(M_TRIM_THRESHOLD, kKeptAllocation);
  char path[kProbeMaxPath + 1];
  for (;;) {
    uint32_t length = 0;
    if (!ReadAll(kProbeChannelFd, &length, sizeof length) || length > kProbeMaxPath ||
        !ReadAll(kProbeChannelFd, path, length))
      break;
    path[length] = '\0';
    const ProbeAnswer answer = Probe(path);
    std::fflush(nullptr);
    if (!WriteAll(kProbeChannelFd, &answer, sizeof answer)) break;
  }
  // Libraries may leave threads and static objects behind: none of them
  // is worth running down.
  std::fflush(nullptr);
  _exit(0);
}
