// STAND-IN(editors): the play views' defaults until the editors fill
// gPlayViews at start-up. No editors, views or audio inputs exist yet:
// nothing follows the play position, nothing waits to be drained and no
// editor tracks the mouse. A relocate still moves the song position.
#include "core/hook_slots.h"
#include "midi/playback/play_views_hooks.h"

#include "midi/playback/song_position.h"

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

constexpr auto kPlayViewsSlots = [](auto&& slot) {
  slot("RefreshEditingViews", &PlayViewsHooks::RefreshEditingViews, RefreshEditingViewsStandIn);
  slot("EditorShowsAudioScrubLane", &PlayViewsHooks::EditorShowsAudioScrubLane, EditorShowsAudioScrubLaneStandIn);
  slot("ChooseFollowView", &PlayViewsHooks::ChooseFollowView, ChooseFollowViewStandIn);
  slot("EditorTracksPlayStarts", &PlayViewsHooks::EditorTracksPlayStarts, EditorTracksPlayStartsStandIn);
  slot("ClearEditorTrackPlayValues", &PlayViewsHooks::ClearEditorTrackPlayValues, ClearEditorTrackPlayValuesStandIn);
  slot("LocateViewsToTime", &PlayViewsHooks::LocateViewsToTime, LocateViewsToTimeStandIn);
  slot("LocateForRelocate", &PlayViewsHooks::LocateForRelocate, LocateForRelocateStandIn);
  slot("RunIdleTasks", &PlayViewsHooks::RunIdleTasks, RunIdleTasksStandIn);
  slot("DrainAllMidiInputs", &PlayViewsHooks::DrainAllMidiInputs, DrainAllMidiInputsStandIn);
  slot("PrepareAudioRecording", &PlayViewsHooks::PrepareAudioRecording, PrepareAudioRecordingStandIn);
  slot("SetAudioInputsActive", &PlayViewsHooks::SetAudioInputsActive, SetAudioInputsActiveStandIn);
  slot("EditorTracksMouse", &PlayViewsHooks::EditorTracksMouse, EditorTracksMouseStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(PlayViewsHooks, gPlayViews, kPlayViewsSlots);
