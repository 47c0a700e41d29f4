// STAND-IN(audiofiles): no document holds audio files yet, so the table is
// always empty.
#include "audiofiles/audio_file_table.h"

void ClearAudioFileTable() {}
