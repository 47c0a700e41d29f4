// What the transport asks of the editors and the idle work: the views that
// follow the play position, the idle pass a waiting play procedure runs,
// draining the MIDI inputs, the audio recording set-up and the relocate
// choice.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Set while the note editor tracks the mouse (the song chain waits).
extern uint8_t gEditorTracksMouse;
// The choice a relocate locates to: 0 the time selection's start, else the
// start of the song; and whether play resumes after it.
extern uint8_t gPendingLocateChoice;
extern uint8_t gRelocateResumes;

void RefreshEditingViews(int32_t flag);
// The graphic editor shows its audio lane (kind 9) with an audio track and
// the scrub tool.
bool EditorShowsAudioScrubLane();
void ChooseFollowView();
// The editors' tracks learn that play starts, and forget their play values.
void EditorTracksPlayStarts();
void ClearEditorTrackPlayValues();
void LocateViewsToTime(int32_t flag, int32_t tick);
void LocateForRelocate(int32_t choice);
void RunIdleTasks(int32_t flag);
void DrainAllMidiInputs();
OSErr PrepareAudioRecording(int32_t recordTrack, int32_t flag);
void SetAudioInputsActive(int32_t on);
OSErr StopExternalFollowing();
