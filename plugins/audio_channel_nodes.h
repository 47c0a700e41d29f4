// The audio channel nodes of the engine as the MIDI side walks them: every
// node (track nodes first, then the bus nodes), and the output each one
// plays to.
#pragma once
#include <cstdint>

struct AudioChannelNode;
// A non-zero result ends the walk.
using AudioNodeFn = int32_t (*)(AudioChannelNode* node, void* data);

void ForEachAudioChannelNode(AudioNodeFn routine, void* data);
// The node's 16-bit index into the outputs table (-1 none).
int16_t GetAudioNodeOutputIndex(const AudioChannelNode* node);
void SetAudioNodeOutputIndex(AudioChannelNode* node, int16_t index);
