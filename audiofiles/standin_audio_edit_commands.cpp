// STAND-IN(audiofiles): no audio files exist yet: nothing is linked, no
// track holds regions, and the audio edits do nothing.
#include "audiofiles/audio_edit_commands.h"

uint8_t gZeroCrossingMode = 0;

int32_t CountLinkedFiles() { return 0; }
void RunLinksDialog(int32_t) {}
void RunAudioEditCommand(int16_t) {}
bool CurrentTrackHasRegions() { return false; }
