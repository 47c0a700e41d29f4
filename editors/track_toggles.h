// The solo and mute buttons of a track, shared by the tracks window's rows,
// the graphic editor's panes and the key commands. A button acts on the
// current track and the members of its group or, with the command key held
// while the current track is selected, on every selected track. The
// section's solo count follows the solo flags, and every track's audible
// bit follows mute and solo.
#pragma once

// Solo: with exclusive (Alt), turning one off clears every solo first.
void ToggleTrackSolo(bool exclusive);
// The mute button: solo while any track of the section is soloed, else mute.
void ToggleTrackMuteOrSolo(bool exclusive);
void ToggleTrackMute();
// The audible bit of every track of the section, recomputed.
void RefreshSilencedTracks();
