// What the song model asks of the note and drum editors: recording arm and
// a track's drum set.
#pragma once

// Brings recording in line with the armed track.
void ApplyRecordArm();
// Frees the current track's drum set and clears its has-drum-set bit.
void DisposeTrackDrumSet();
