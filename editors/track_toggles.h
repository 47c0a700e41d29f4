// The solo, mute, loop and record buttons of a track, shared by the tracks
// window's rows, the graphic editor's panes and the key commands. Solo, mute
// and loop act on the
// current track and the members of its group or, with the command key held
// while the current track is selected, on every selected track. The
// section's solo count follows the solo flags, and every track's audible
// bit follows mute and solo.
#pragma once
#include <cstdint>

// Solo: with exclusive (Alt), turning one off clears every solo first.
void ToggleTrackSolo(bool exclusive);
// The mute button: solo while any track of the section is soloed, else mute.
void ToggleTrackMuteOrSolo(bool exclusive);
void ToggleTrackMute();
// The audible bit of every track of the section, recomputed; a track's
// subsections (running ones too) sound or not as it does.
void RefreshSilencedTracks();

// The loop button of the current track and its group.
void ToggleTrackLoop();
// The record button of the current track: nothing while the song plays or
// records. Arming disarms the other tracks unless shiftHeld keeps them;
// withUndo records the armed tracks' state as one "Record Enable" step.
void ToggleTrackRecordArm(bool shiftHeld, bool withUndo);
// Arms the current track (disarming every other one unless keepOthers).
// With checkDriver a MIDI track sets MIDI recording up again and the answer
// is 0; otherwise whether more than one track is armed.
int32_t ApplyRecordArm(bool keepOthers, bool checkDriver);
void DisarmAllTracks();
// A track just made that the section keeps as its record track: armed
// beside the tracks already armed (none is disarmed: the section may be
// making its tracks one after another), the armed count taken again, MIDI
// recording set up for a MIDI track and the tracks window redrawn.
void ArmNewRecordTrack();
