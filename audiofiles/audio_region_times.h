// Audio regions keeping their place in time when the tempo map or the time
// base changes. No audio regions exist in this build, so there is nothing
// to move.
#pragma once

// Every track's audio regions follow a tempo change.
void RetimeAudioTracks();
// Re-places the audio regions after a change of tempo or time base.
void UpdateAudioRegionTimes(bool tempoChanged);
// Before the tempo map changes: lets audio regions and automation keep their
// place in time. Without audio regions there is nothing to move; false.
bool RelocateAudioAfterTempoChange();
