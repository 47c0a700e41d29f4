// Every slot the MIDI layer fills, by name: the song model's record of the
// play engine.
#include "midi/wiring.h"

#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/clock/midi_clock.h"
#include "midi/input/thru.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/section_activation.h"
#include "midi/playback/transport.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "model/midi_hooks.h"

// Stores function pointers in gPlayEngine so that the song model can call up into the MIDI layer
// without including it; apart from the tempo slot, each slot takes the routine of its own name,
// and WireArpeggiators runs last.
void WireMidi() {
  // gTempoWord is an atomic variable, not a routine, so a small lambda wraps it; each call reads
  // the tempo current at that moment.
  gPlayEngine.TempoWord = [] { return gTempoWord.load(); };
  gPlayEngine.ReloadKeyAtPlayPosition = ReloadKeyAtPlayPosition;
  gPlayEngine.StopPlaybackForEdit = StopPlaybackForEdit;
  gPlayEngine.ResetTransportState = ResetTransportState;
  gPlayEngine.ActivateCurrentSection = ActivateCurrentSection;
  gPlayEngine.SetSectionLength = SetSectionLength;
  gPlayEngine.RefreshOutputsPointer = RefreshOutputsPointer;
  gPlayEngine.ResetMasterRecord = ResetMasterRecord;
  gPlayEngine.RemoveVanishedSynthOutputs = RemoveVanishedSynthOutputs;
  gPlayEngine.ReconcilePortTable = ReconcilePortTable;
  gPlayEngine.SendShortToPortIndex = SendShortToPortIndex;
  gPlayEngine.ReleaseAllHeldNotes = ReleaseAllHeldNotes;
  gPlayEngine.SuspendSourceStreams = SuspendSourceStreams;
  WireArpeggiators();
}
