// The audio engine has no soft-synth ports and no channel nodes in this
// build: no track owns a port and no node refers to a section.
#include "audio/audio_nodes.h"

int32_t GetSynthPortTrack(int32_t) { return -1; }
void ForgetSectionInAudioNodes(Handle) {}
