// The play tick is the clock's own field of the track record; it is read
// by value because the packed record leaves it unaligned.
#include "editors/play_position.h"

#include <cstring>

#include "model/section.h"

int32_t GetTrackPlayPosition(const Track* track) {
  if (track == nullptr) return 0;
  int32_t tick = 0;
  std::memcpy(&tick, reinterpret_cast<const uint8_t*>(track) + offsetof(Track, playStartTick), sizeof tick);
  return tick;
}
