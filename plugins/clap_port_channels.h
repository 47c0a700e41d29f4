// The audio channels of a CLAP plug-in's ports of one direction. Header-only,
// so that the probing helper program, which links nothing of the program,
// counts them by the same rule as an instance does.
#pragma once
#include <algorithm>
#include <cstdint>

#include "plugins/clap.h"

// No plug-in is asked about more ports than this.
constexpr uint32_t kClapMaxPorts = 256;

// The channel counts of the plug-in's first ports (at most kClapMaxPorts)
// summed; ports it gives no information about count none.
inline int64_t ClapPortChannels(const clap_plugin_audio_ports* ports, const clap_plugin* plugin, bool input) {
  if (ports == nullptr || ports->count == nullptr || ports->get == nullptr) return 0;
  const uint32_t count = std::min(ports->count(plugin, input), kClapMaxPorts);
  int64_t channels = 0;
  for (uint32_t i = 0; i < count; ++i) {
    clap_audio_port_info info{};
    if (ports->get(plugin, i, input, &info)) channels += info.channel_count;
  }
  return channels;
}
