// STAND-IN(audio): track rendering, the fader stage, automation and the
// busses are being built; until then a node's own audio passes on
// unchanged, nothing is mixed into outputs or busses and automation does
// nothing.
#include "audio/automation_playback.h"
#include "audio/bus_mixing.h"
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

void ApplyAutomationEvent(const AutomationEvent*, AudioChannelNode*, int32_t) {}
AutomationEvent* CollectConductorStateAt(int64_t, int32_t*, Handle, int16_t*, int32_t* sendLevels,
                                         int32_t* sendPans, AudioChannelNode*) {
  for (int32_t i = 0; i < 8; ++i) {
    if (sendLevels != nullptr) sendLevels[i] = -1;
    if (sendPans != nullptr) sendPans[i] = -1;
  }
  return nullptr;
}
void ApplySendAutomation(const AutomationEvent*, AudioChannelNode*, uint8_t) {}
void AdvanceAutomationOnly(AudioChannelNode*) {}

void MixToOutputs(AudioChannelNode*, const void*, int32_t, bool, int32_t) {}
void FaderStage16(AudioChannelNode*, const int16_t*, int32_t, bool, int32_t) {}
void FaderStageFloat(AudioChannelNode*, const float*, int32_t, bool, int32_t) {}
void SendToBusses(const void*, AudioChannelNode*, bool, bool, int32_t) {}
void ProcessBusNode(AudioChannelNode*, int32_t) {}
void MixMasterBus(AudioChannelNode*, AudioChannelNode*, int32_t) {}
void ResetChainActivity() {}
