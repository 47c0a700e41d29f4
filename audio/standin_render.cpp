// STAND-IN(audio): track rendering through a rack is being built; until
// then a node's own audio passes on unchanged.
#include "audio/track_render.h"

void* RenderTrackChannel(AudioChannelNode*, void* ownAudio, void*, int32_t, int32_t, int32_t) { return ownAudio; }
OSErr SetupNodeRack(AudioChannelNode*, PluginInstance*, uint32_t* outputMask, int32_t* outputs, int32_t, int32_t,
                    int32_t, void*) {
  if (outputMask != nullptr) *outputMask = 0;
  if (outputs != nullptr) *outputs = 0;
  return 0;
}
void SetRackEditorMidi(AudioChannelNode*, int32_t) {}
void ConvertToChainInput(AudioChannelNode*, const void*, float, int32_t, int32_t, bool, int32_t, ScratchRow*) {}
bool ConvertToInt24In32(const float*, const float*, const int32_t*, int32_t*, int32_t, float, int32_t) {
  return false;
}
void RouteSideChainInputs(AudioChannelNode*, bool) {}
