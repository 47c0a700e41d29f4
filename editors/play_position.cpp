// The views' one reading of the fields of a track record that the clock
// writes while the song plays.
#include "editors/play_position.h"

#include <cstring>

#include "core/engine_lock.h"
#include "model/section.h"
#include "model/track_end.h"

namespace {

// The play tick is read by value: the packed record leaves it unaligned.
int32_t PlayTickOf(const Track* track) {
  int32_t tick = 0;
  std::memcpy(&tick, reinterpret_cast<const uint8_t*>(track) + offsetof(Track, playStartTick), sizeof tick);
  return tick;
}

}  // namespace

TrackPlayFields ReadTrackPlayFields(const Track* track) {
  TrackPlayFields fields;
  if (track == nullptr) return fields;
  const bool locked = !EngineLockHeldHere();
  if (locked) AcquireSpinLock(&gEngineLock, kEngineOwnerViews, kSpinNoLimit);
  fields.playTick = PlayTickOf(track);
  fields.endTick = TrackEndTickOf(track);
  fields.playFlags = track->playFlags;
  fields.trackFlags = track->trackFlags;
  fields.stateFlags = track->stateFlags;
  fields.loopActive = IsTrackLoopActive(track);
  if (locked) ReleaseSpinLock(&gEngineLock);
  return fields;
}
