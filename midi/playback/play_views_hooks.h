// What the transport asks of the editors' play views and of the idle work:
// the views that follow the play position, the idle pass a waiting play
// procedure runs, draining the MIDI inputs, the audio recording set-up and
// locating the views. The editors fill this record at start-up. It is the
// editors' second record beside gEditors (model/editors_hooks.h): until they
// exist, locating still has to move the song position, which lives here on
// the MIDI side, so the defaults (midi/standin_editors.cpp) need it.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PlayViewsHooks {
  void (*RefreshEditingViews)(int32_t flag);
  // The graphic editor shows its audio lane (kind 9) with an audio track and
  // the scrub tool.
  bool (*EditorShowsAudioScrubLane)();
  void (*ChooseFollowView)();
  // The editors' tracks learn that play starts, and forget their play values.
  void (*EditorTracksPlayStarts)();
  void (*ClearEditorTrackPlayValues)();
  // Locates the song position and the views to the tick.
  void (*LocateViewsToTime)(int32_t flag, int32_t tick);
  // Locates for a relocate request: 0 to the time selection's start, else to
  // the start of the song.
  void (*LocateForRelocate)(int32_t choice);
  void (*RunIdleTasks)(int32_t flag);
  void (*DrainAllMidiInputs)();
  // The audio inputs of the armed tracks readied, and the section's record
  // track stored by its number (-1 none).
  OSErr (*PrepareAudioRecording)(int32_t recordTrack, int32_t flag);
  void (*SetAudioInputsActive)(int32_t on);
  // Whether the note editor tracks the mouse (the song chain waits meanwhile).
  bool (*EditorTracksMouse)();
};
extern PlayViewsHooks gPlayViews;
