// STAND-IN(editors): the play views' defaults until the editors fill
// gPlayViews at start-up. No editors, views or audio inputs exist yet:
// nothing follows the play position, nothing waits to be drained and no
// editor tracks the mouse. A relocate still moves the song position.
#include "midi/play_views_hooks.h"

#include "midi/song_position.h"

namespace {

void RefreshEditingViewsStandIn(int32_t) {}
bool EditorShowsAudioScrubLaneStandIn() { return false; }
void ChooseFollowViewStandIn() {}
void EditorTracksPlayStartsStandIn() {}
void ClearEditorTrackPlayValuesStandIn() {}
void LocateViewsToTimeStandIn(int32_t, int32_t tick) { LocateSongPosition(tick); }
void LocateForRelocateStandIn(int32_t choice) { LocateSongPosition(choice == 0 ? 0 : 1); }
void RunIdleTasksStandIn(int32_t) {}
void DrainAllMidiInputsStandIn() {}
OSErr PrepareAudioRecordingStandIn(int32_t, int32_t) { return 0; }
void SetAudioInputsActiveStandIn(int32_t) {}
bool EditorTracksMouseStandIn() { return false; }

}  // namespace

PlayViewsHooks gPlayViews = {
    RefreshEditingViewsStandIn,   EditorShowsAudioScrubLaneStandIn, ChooseFollowViewStandIn,
    EditorTracksPlayStartsStandIn, ClearEditorTrackPlayValuesStandIn, LocateViewsToTimeStandIn,
    LocateForRelocateStandIn,     RunIdleTasksStandIn,              DrainAllMidiInputsStandIn,
    PrepareAudioRecordingStandIn, SetAudioInputsActiveStandIn,      EditorTracksMouseStandIn,
};
