// Outputs are assigned to tracks with the output dialogs, which come with
// the window layer. Until then a track is given the pair as its own
// destination and plays to it without the outputs table.
#include "midi/port_assignment.h"

namespace {
constexpr uint8_t kAudioUsesTable = 0x10;  // track byte 121, bit 4
}  // namespace

void AssignOutputToTrack(Track* track, int32_t type, int32_t port, bool forSlot7) {
  if (forSlot7) return;
  track->deviceType = uint8_t(type);
  track->outputPort = uint8_t(port);
  track->playFlags &= uint8_t(~kTrackMultiOutput);
  track->audioFlags &= uint8_t(~kAudioUsesTable);
}
