// The audio recording list as the MIDI side touches it: the punch-in is
// marked in every entry when the song reaches the punch-in tick. No audio
// recording exists in this build, so the list is always empty.
#pragma once

// Every entry's punch start becomes its current start, its punch counter 0.
void MarkAudioRecordPunchIn();
