// The drivers are woken by the same priming the transport does after a
// relocation; only the conditions of a note heard outside playback are
// added here.
#include "editors/audition_wake.h"

#include "audio/devices/device_notification.h"
#include "audio/devices/rewire_mixer.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/transport.h"
#include "model/current_state.h"
#include "model/device_types.h"

namespace {

// The engine sounds soft synths itself, and every output while ReWire
// devices are connected: they play through its ReWire strip.
bool EngineSoundsOutput(int32_t deviceType) {
  return deviceType == kDeviceTypeSoftSynth || !gReWireMixer.devices.empty();
}

}  // namespace

int32_t MaybeStartPlaybackFollow(int32_t result, int32_t deviceType) {
  if (gPlaying != 0 || TransportRequestHas(kTransportFromParent)) return result;
  if (!EngineSoundsOutput(deviceType)) return result;
  // A device that changed is opened again by the re-check; starting the
  // old one first would only be undone.
  if (gDeviceRecheckDeadline.load() != 0) return result;
  PrimeAudioAtPosition();
  return result;
}
