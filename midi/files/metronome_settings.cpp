// A click on a soft synth has no port id to keep: soft-synth ports are
// numbered by the host, not by the port table.
#include "midi/files/metronome_settings.h"

#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "model/audio_hooks.h"
#include "model/device_types.h"
#include "model/plugins_hooks.h"

MetronomeAudioOutput gMetronomeAudioOutput = {0, 0, 0};

namespace {
}  // namespace

void StoreMetronomePortId() {
  if (gClickSettings.deviceType == kDeviceTypeSoftSynth) {
    gMetronomePortId = 0;
    return;
  }
  int16_t id = 0;
  uint16_t mask = 0;
  GetPortIdAndChannelMask(gClickSettings.port, &id, &mask);
  gMetronomePortId = id;
}

bool IsMetronomeOnPlugin() {
  return gClickSettings.deviceType == kDeviceTypeSoftSynth && gClickSettings.port == kMetronomePluginPort;
}

void UpdateMetronomeFlags() {
  if (gClickSettings.deviceType == kLegacyClickDeviceType) {
    gClickSettings.flags |= kClickLegacyKind;
  } else {
    gClickSettings.flags &= uint8_t(~kClickLegacyKind);
  }
}

int32_t GetMetronomeAudioOutput(void* plugin) {
  uint8_t port = 0, deviceType = 0, third = 0;
  if (gPluginHost.GetPluginOutputRouting(plugin, 0, &port, &deviceType, &third, true) != noErr) return -1;
  gMetronomeAudioOutput = {deviceType, port, third};
  return gAudioEngine.FindMatchingOutput(deviceType, port, 0, 0, false, false);
}
