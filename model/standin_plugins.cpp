// STAND-IN(plugins): plug-in hosting's defaults until the host fills
// gPluginHost at start-up. No plug-in is hosted yet: no soft-synth port
// exists (nothing to rebuild, renumber or deliver to, and a document's
// port block is read past and none is written), no audio channel node
// exists to be walked, a rack is only its block and no chain is live, and
// with no editor window and no plug-in there is no state for the undo store.
// The `Metronome` plug-in is not loaded: its port is the one the host would
// give it, a plug-in has no output pairs and its outputs are routed
// nowhere, and no plug-in produces MIDI.
#include "core/hook_slots.h"
#include "model/plugins_hooks.h"

#include "platform/memory.h"
#include "platform/status.h"

namespace {

void SetAudioTickDurationStandIn(int32_t) {}

void DeliverToSynthPortStandIn(const MidiPacket*, uint8_t) {}
void RebuildSynthPortsIfNeededStandIn(int32_t) {}
void RebuildSynthPortsStandIn() {}
void ShiftSynthPortTrackIndexesStandIn(int32_t) {}
// Takes the block over and frees it whatever the answer, so the caller must not use the handle
// afterwards. The size is read first because the handle is gone once it is disposed. Only whole
// records pass: were a stored port 40 bytes in this version, a block of 80 would give noErr and
// one of 81 kErrRecordBadSize. A null or empty block counts as size 0, which divides evenly and
// passes.
OSErr ReadSynthPortsStandIn(Handle block, int32_t version) {
  const int32_t size = block ? TbHandleSize(block) : 0;
  if (block) TbHandleDispose(block);
  return size % StoredSynthPortSize(version) == 0 ? noErr : kErrRecordBadSize;
}
// The status is written as well as the handle, so a caller can tell an empty result from a failed
// copy: 0 with noErr means there is no block to store.
Handle CopySynthPortsForDocumentStandIn(OSErr* status) {
  *status = noErr;
  return 0;
}
SynthPort* FindSynthPortByIdStandIn(int32_t, uint32_t) { return nullptr; }
int32_t GetPluginSynthPortIdStandIn(uint32_t) { return -1; }

// The callback is not called even once, so whatever the caller gathers through its context pointer
// stays as it was set beforehand.
void ForEachAudioChannelNodeStandIn(AudioNodeFn, void*) {}
PluginInstance* AudioNodeRackHeadStandIn(const AudioChannelNode*) { return nullptr; }
// The answer is -1, which no real index can equal; 0 would read as the first output.
int16_t GetAudioNodeOutputIndexStandIn(const AudioChannelNode*) { return -1; }
void SetAudioNodeOutputIndexStandIn(AudioChannelNode*, int16_t) {}

// Ownership of the rack passes in here: its block is freed and the caller's copy of the handle is
// dead afterwards. A null rack is accepted and does nothing.
void RemoveRackPluginsStandIn(Handle rack) {
  if (rack) TbHandleDispose(rack);
}
// Unlike RemoveRackPluginsStandIn this leaves the handle alone, so the block still belongs to the
// caller.
void ReleasePluginChainStandIn(Handle, void*) {}
// The form is cleared before success is reported, so the caller does not go on with an unset
// handle. The rack itself is neither changed nor freed.
OSErr SaveRackForDocumentStandIn(Handle, Handle* form) {
  *form = 0;
  return noErr;
}
void RestoreSavedRacksStandIn(uint16_t) {}
void BuildPluginListStandIn(int16_t, int16_t) {}
// Keeping and parking both answer 0, and the rack passed in is left untouched.
Handle KeepRackForUndoStandIn(void*) { return 0; }
Handle ParkRackForUndoStandIn(void*) { return 0; }
// The rack handed back is consumed: no live chain is made from it, so its block is freed here or
// it would leak. The second handle is not freed and stays with the caller. The null result means
// that no chain came back.
void* RestoreRackFromUndoStandIn(Handle rack, Handle) {
  if (rack) TbHandleDispose(rack);
  return nullptr;
}

void CapturePluginWindowPlacementsStandIn(Handle*) {}
// Returns 0 for no saved state, which matches the restore below: it ignores its handle and frees
// nothing.
int32_t SavePluginStateForUndoStandIn(void*, Track*) { return 0; }
void RestorePluginStateFromUndoStandIn(Handle) {}

// Must fit the uint8_t that carries a port number in the routing calls below; 254 does, with 255
// as the limit.
constexpr int32_t kMetronomePluginPortStandIn = 254;
// Bounds the output index in GetPluginOutputRoutingStandIn: 0 to 31 are accepted.
constexpr int32_t kPluginOutputs = 32;
// The device type reported for an output that is routed nowhere.
constexpr uint8_t kNoDeviceType = 11;
void* GetMetronomePluginStandIn() { return nullptr; }
int32_t GetMetronomePluginPortStandIn() { return kMetronomePluginPortStandIn; }
// Gives each valid output the same unrouted answer. The plug-in pointer is not looked at, so the
// null from GetMetronomePluginStandIn is as good as any other. Output 31 yields port 0, device
// type 11 and third 0 with noErr, while -1 and 32 yield kErrParam.
OSErr GetPluginOutputRoutingStandIn(void*, int32_t output, uint8_t* port, uint8_t* deviceType, uint8_t* third,
                                    bool) {
  // The range is checked before anything is written, so on kErrParam the caller's three bytes keep
  // their old values.
  if (output < 0 || output >= kPluginOutputs) return kErrParam;
  *port = 0, *deviceType = kNoDeviceType, *third = 0;
  return noErr;
}
// The routing is dropped, not stored: a later GetPluginOutputRoutingStandIn still reports the
// output as unrouted.
void SetPluginOutputRoutingStandIn(void*, int32_t, uint8_t, uint8_t, uint8_t) {}
// The mask is cleared along with the count of 0, so a caller that tests its bits without looking
// at the count finds no stereo pair either.
int32_t GetPluginOutputPairsStandIn(void*, uint32_t* stereoMask) {
  *stereoMask = 0;
  return 0;
}
// The string is not written, so its buffer holds whatever the caller left in it.
int32_t GetMidiPluginSourceStandIn(int32_t, StringPtr) { return 0; }
uint32_t GetSynthProgramRecordStandIn(uint8_t) { return 0; }
uint32_t GetSynthPortInstanceStandIn(uint8_t) { return 0; }
uint32_t GetSynthPortIdentityStandIn(uint8_t) { return 0; }

constexpr auto kPluginHostSlots = [](auto&& slot) {
  slot("SetAudioTickDuration", &PluginHostHooks::SetAudioTickDuration, SetAudioTickDurationStandIn);
  slot("DeliverToSynthPort", &PluginHostHooks::DeliverToSynthPort, DeliverToSynthPortStandIn);
  slot("RebuildSynthPortsIfNeeded", &PluginHostHooks::RebuildSynthPortsIfNeeded, RebuildSynthPortsIfNeededStandIn);
  slot("RebuildSynthPorts", &PluginHostHooks::RebuildSynthPorts, RebuildSynthPortsStandIn);
  slot("ShiftSynthPortTrackIndexes", &PluginHostHooks::ShiftSynthPortTrackIndexes, ShiftSynthPortTrackIndexesStandIn);
  slot("ReadSynthPorts", &PluginHostHooks::ReadSynthPorts, ReadSynthPortsStandIn);
  slot("CopySynthPortsForDocument", &PluginHostHooks::CopySynthPortsForDocument, CopySynthPortsForDocumentStandIn);
  slot("FindSynthPortById", &PluginHostHooks::FindSynthPortById, FindSynthPortByIdStandIn);
  slot("GetPluginSynthPortId", &PluginHostHooks::GetPluginSynthPortId, GetPluginSynthPortIdStandIn);
  slot("ForEachAudioChannelNode", &PluginHostHooks::ForEachAudioChannelNode, ForEachAudioChannelNodeStandIn);
  slot("AudioNodeRackHead", &PluginHostHooks::AudioNodeRackHead, AudioNodeRackHeadStandIn);
  slot("GetAudioNodeOutputIndex", &PluginHostHooks::GetAudioNodeOutputIndex, GetAudioNodeOutputIndexStandIn);
  slot("SetAudioNodeOutputIndex", &PluginHostHooks::SetAudioNodeOutputIndex, SetAudioNodeOutputIndexStandIn);
  slot("RemoveRackPlugins", &PluginHostHooks::RemoveRackPlugins, RemoveRackPluginsStandIn);
  slot("ReleasePluginChain", &PluginHostHooks::ReleasePluginChain, ReleasePluginChainStandIn);
  slot("SaveRackForDocument", &PluginHostHooks::SaveRackForDocument, SaveRackForDocumentStandIn);
  slot("RestoreSavedRacks", &PluginHostHooks::RestoreSavedRacks, RestoreSavedRacksStandIn);
  slot("BuildPluginList", &PluginHostHooks::BuildPluginList, BuildPluginListStandIn);
  slot("KeepRackForUndo", &PluginHostHooks::KeepRackForUndo, KeepRackForUndoStandIn);
  slot("ParkRackForUndo", &PluginHostHooks::ParkRackForUndo, ParkRackForUndoStandIn);
  slot("RestoreRackFromUndo", &PluginHostHooks::RestoreRackFromUndo, RestoreRackFromUndoStandIn);
  slot("CapturePluginWindowPlacements", &PluginHostHooks::CapturePluginWindowPlacements, CapturePluginWindowPlacementsStandIn);
  slot("SavePluginStateForUndo", &PluginHostHooks::SavePluginStateForUndo, SavePluginStateForUndoStandIn);
  slot("RestorePluginStateFromUndo", &PluginHostHooks::RestorePluginStateFromUndo, RestorePluginStateFromUndoStandIn);
  slot("GetMetronomePlugin", &PluginHostHooks::GetMetronomePlugin, GetMetronomePluginStandIn);
  slot("GetMetronomePluginPort", &PluginHostHooks::GetMetronomePluginPort, GetMetronomePluginPortStandIn);
  slot("GetPluginOutputRouting", &PluginHostHooks::GetPluginOutputRouting, GetPluginOutputRoutingStandIn);
  slot("SetPluginOutputRouting", &PluginHostHooks::SetPluginOutputRouting, SetPluginOutputRoutingStandIn);
  slot("GetPluginOutputPairs", &PluginHostHooks::GetPluginOutputPairs, GetPluginOutputPairsStandIn);
  slot("GetMidiPluginSource", &PluginHostHooks::GetMidiPluginSource, GetMidiPluginSourceStandIn);
  slot("GetSynthProgramRecord", &PluginHostHooks::GetSynthProgramRecord, GetSynthProgramRecordStandIn);
  slot("GetSynthPortInstance", &PluginHostHooks::GetSynthPortInstance, GetSynthPortInstanceStandIn);
  slot("GetSynthPortIdentity", &PluginHostHooks::GetSynthPortIdentity, GetSynthPortIdentityStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(PluginHostHooks, gPluginHost, kPluginHostSlots);
