// STAND-IN(audio): the graph is not built yet: a start builds no node and
// answers 0, a stop releases nothing, no node is ever taken, and the
// engine's hook record keeps its defaults.
#include "audio/engine_start.h"
#include "audio/graph_builders.h"
#include "audio/wiring.h"

void StopAudioEngine(int32_t, bool) {}
void ReleaseChannelNode(AudioChannelNode*, int32_t, bool) {}
void ReleaseBusNodes(int32_t, bool) {}
void DrainChannelNodes(int32_t, bool, bool) {}
OSErr RestartChannelNode(AudioChannelNode*, int32_t, int64_t) { return -50; }
void FinishRecordPass() {}

OSErr BuildOutputNodes(AudioDriverOps*, int32_t, AudioDriverOps**) { return noErr; }
OSErr BuildTrackNodes(Handle) { return noErr; }
OSErr BuildLinkedNodes(AudioChannelNode*, AudioDriverOps*, PluginInstance*, int32_t) { return noErr; }
int16_t FindChainPinOutput(PluginInstance*, int32_t) { return -1; }
void PinOutputMask(AudioChannelNode*, PluginInstance*) {}
void SetChainPinOutputIfNone(PluginInstance*, int32_t, int32_t) {}

void WireAudioEngine() {}
