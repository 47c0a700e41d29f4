// STAND-IN(midi): the MIDI engine's defaults until the MIDI layer fills
// gPlayEngine at start-up (WireMidi). They answer as an engine
// that never plays: the tempo last requested is the one in force, nothing
// stops or resets, no view or transport takes state from a section, no
// mixer is laid out, no master volume is applied, no device is open, no note
// is held and no input stream runs. What the song itself keeps still
// happens: an edit goes to the section a linked copy stands for, a section
// stores its length and the outputs table's pointer is taken again.
#include "core/hook_slots.h"
#include "model/midi_hooks.h"

#include "model/conductor_event.h"
#include "model/outputs_table_records.h"
#include "model/section_lifecycle.h"
#include "model/track_end.h"

namespace {

uint16_t TempoWordStandIn() { return uint16_t(gConductorState.tempo); }
void ReloadKeyAtPlayPositionStandIn() {}
void StopPlaybackForEditStandIn(int32_t) { MakeLinkedOriginalCurrent(); }
void ResetTransportStateStandIn() {}
void ActivateCurrentSectionStandIn(bool) {}
void SetSectionLengthStandIn(int32_t endTick) { StoreSectionLength(endTick); }
void RefreshOutputsPointerStandIn() { TakeOutputsPointer(); }
void ResetMasterRecordStandIn(bool) { TakeOutputsPointer(); }
void RemoveVanishedSynthOutputsStandIn() {}
void ReconcilePortTableStandIn(bool) {}
void ReleaseAllHeldNotesStandIn() {}
void SuspendSourceStreamsStandIn() {}
void RefreshTrackProgramNamesStandIn() {}

constexpr auto kPlayEngineSlots = [](auto&& slot) {
  slot("TempoWord", &PlayEngineHooks::TempoWord, TempoWordStandIn);
  slot("ReloadKeyAtPlayPosition", &PlayEngineHooks::ReloadKeyAtPlayPosition, ReloadKeyAtPlayPositionStandIn);
  slot("StopPlaybackForEdit", &PlayEngineHooks::StopPlaybackForEdit, StopPlaybackForEditStandIn);
  slot("ResetTransportState", &PlayEngineHooks::ResetTransportState, ResetTransportStateStandIn);
  slot("ActivateCurrentSection", &PlayEngineHooks::ActivateCurrentSection, ActivateCurrentSectionStandIn);
  slot("SetSectionLength", &PlayEngineHooks::SetSectionLength, SetSectionLengthStandIn);
  slot("RefreshOutputsPointer", &PlayEngineHooks::RefreshOutputsPointer, RefreshOutputsPointerStandIn);
  slot("ResetMasterRecord", &PlayEngineHooks::ResetMasterRecord, ResetMasterRecordStandIn);
  slot("RemoveVanishedSynthOutputs", &PlayEngineHooks::RemoveVanishedSynthOutputs, RemoveVanishedSynthOutputsStandIn);
  slot("ReconcilePortTable", &PlayEngineHooks::ReconcilePortTable, ReconcilePortTableStandIn);
  slot("SendShortToPortIndex", &PlayEngineHooks::SendShortToPortIndex, SendNothing);
  slot("ReleaseAllHeldNotes", &PlayEngineHooks::ReleaseAllHeldNotes, ReleaseAllHeldNotesStandIn);
  slot("SuspendSourceStreams", &PlayEngineHooks::SuspendSourceStreams, SuspendSourceStreamsStandIn);
  slot("RefreshTrackProgramNames", &PlayEngineHooks::RefreshTrackProgramNames, RefreshTrackProgramNamesStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(PlayEngineHooks, gPlayEngine, kPlayEngineSlots);
