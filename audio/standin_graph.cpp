// STAND-IN(audio): no plug-in host exists yet, so no chain, instrument or
// pin routing reaches the builders: an instrument has no further output
// pairs and no pin is routed.
#include "audio/graph_builders.h"

OSErr BuildLinkedNodes(AudioChannelNode*, AudioDriverOps*, PluginInstance*, int32_t) { return noErr; }
int16_t FindChainPinOutput(PluginInstance*, int32_t) { return -1; }
void PinOutputMask(AudioChannelNode*, PluginInstance*) {}
void SetChainPinOutputIfNone(PluginInstance*, int32_t, int32_t) {}
