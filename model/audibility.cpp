// Counting the tracks routed to a soft-synth port walks the track records
// in place, so the current track is the counted one inside the walk (the
// audio test reads it) and is restored afterwards.
#include "model/audibility.h"

#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"

namespace {
struct PortCount {
  int32_t port;
  bool onlySilent;
  int32_t count;
};

int32_t CountPortTrack(void* data, Track* track) {
  auto* c = static_cast<PortCount*>(data);
  if (track->deviceType != kDeviceTypeSoftSynth || track->outputPort != c->port) return 0;
  if (c->onlySilent && (track->playFlags & kTrackAudible)) return 0;
  if (CurrentTrackHasAudio()) return 0;
  ++c->count;
  return 0;
}

int32_t CountPortTracks(int32_t port, bool onlySilent) {
  PortCount c = {port, onlySilent, 0};
  ForEachTrackRecord(CountPortTrack, &c, false);
  return c.count;
}
}  // namespace

uint8_t SynthChannelPlayFlags(int32_t portId, uint8_t playFlags) {
  const int32_t silent = CountPortTracks(portId, true);
  if (silent == 0) return playFlags;
  const int32_t all = CountPortTracks(portId, false);
  return silent == all ? uint8_t(playFlags & ~kTrackAudible) : uint8_t(playFlags | kTrackAudible);
}

void UpdateSynthChannelAudible(OutputChannel*, int32_t portId) {
  if (portId == -1) return;
  gAudioFilesHooks.SetAudioNodeFlags(GetTrackAudioHandle(), SynthChannelPlayFlags(portId, gCurrentTrack->playFlags));
}
