// No audio engine runs in this build, so no node exists to be walked; a node
// handed in from elsewhere has no output.
#include "plugins/audio_channel_nodes.h"

void ForEachAudioChannelNode(AudioNodeFn, void*) {}
int16_t GetAudioNodeOutputIndex(const AudioChannelNode*) { return -1; }
void SetAudioNodeOutputIndex(AudioChannelNode*, int16_t) {}
