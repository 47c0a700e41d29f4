// The current track's kind from its output. The outputs table does not route
// track outputs in this build, so the track's own device type decides.
#include "docs/track_kind.h"

#include "model/current_state.h"

namespace {
constexpr uint32_t kAudioDeviceTypes = 0x1BBE000;  // bit n set: type n is an audio kind
constexpr uint8_t kDeviceNone = 127;
constexpr uint8_t kDeviceSoftSynth = 20;
constexpr uint8_t kDeviceRewire = 21;
}  // namespace

void UpdateTrackKind() {
  Track* t = gCurrentTrack;
  const uint8_t type = t->deviceType;
  if (t->audioFlags & kTrackAudioSecondSlot) {
    t->kind = kTrackKindAudio;
  } else if (type == kDeviceNone) {
    t->kind = kTrackKindNoOutput;
  } else if (type < 32 && (kAudioDeviceTypes >> type) & 1) {
    t->kind = (type == kDeviceSoftSynth || type == kDeviceRewire) ? kTrackKindRoutedAudio : kTrackKindAudio;
  } else {
    t->kind = 0;
  }
}
