// STAND-IN(audiofiles): the audio files subsystem's defaults until it fills
// gAudioFiles at start-up. Audio data carries no region tables or nodes yet:
// no track is an audio track with regions, no region follows a tempo change,
// the audio file table is empty, no engine reads it, and no jukebox player
// ever runs.
#include "model/audiofiles_hooks.h"

namespace {

void SetAudioNodeFlagsStandIn(Handle, uint8_t) {}
bool IsCurrentTrackAudioStandIn() { return false; }
Handle GetCurrentAudioDataStandIn() { return 0; }

void RetimeAudioTracksStandIn() {}
void UpdateAudioRegionTimesStandIn(bool) {}
bool RelocateAudioAfterTempoChangeStandIn() { return false; }

void PurgeAudioFileTableStandIn() {}
void WaitForEngineIdleStandIn() {}

void StopJukeboxAndRefreshStandIn() {}
void StopJukeboxPlayersStandIn(uint8_t, int32_t) {}

}  // namespace

AudioFilesHooks gAudioFiles = {
    SetAudioNodeFlagsStandIn,
    IsCurrentTrackAudioStandIn,
    GetCurrentAudioDataStandIn,
    RetimeAudioTracksStandIn,
    UpdateAudioRegionTimesStandIn,
    RelocateAudioAfterTempoChangeStandIn,
    PurgeAudioFileTableStandIn,
    WaitForEngineIdleStandIn,
    StopJukeboxAndRefreshStandIn,
    StopJukeboxPlayersStandIn,
};
