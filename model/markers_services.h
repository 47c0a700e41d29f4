// What marker time upkeep asks of the audio side and of editing while
// playing: audio regions follow a tempo change, the engine's time per tick,
// stopping playback for an edit, and renumbered track references.
#pragma once
#include <cstdint>

#include "model/edit_while_playing.h"  // StopPlaybackForEdit

// Every track's audio regions follow a tempo change.
void RetimeAudioTracks();
// Re-places the audio regions after a change of tempo or time base.
void UpdateAudioRegionTimes(bool tempoChanged);
// The engine's seconds per tick from an effective tempo (tenths of BPM).
void SetAudioTickDuration(int32_t tempo);

// A track reference (number + 1, 0 none) after tracks were renumbered.
struct TrackRenumberContext;
uint8_t RenumberTrackReference(const TrackRenumberContext* context, uint8_t reference);
