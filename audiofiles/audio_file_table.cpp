// The audio file table is empty and no engine runs in this build.
#include "audiofiles/audio_file_table.h"

void PurgeAudioFileTable() {}
void WaitForEngineIdle() {}
