// The MIDI layer's routines in the song model's record of the play engine.
#include "midi/play_engine_install.h"

#include "midi/edit_while_playing.h"
#include "midi/midi_clock.h"
#include "midi/outputs_table.h"
#include "midi/port_table.h"
#include "midi/section_activation.h"
#include "midi/thru.h"
#include "midi/transport.h"
#include "model/midi_hooks.h"

namespace {

uint16_t TempoWord() { return gTempoWord.load(); }

}  // namespace

void InstallPlayEngineHooks() {
  gPlayEngine = {
      TempoWord,
      ReloadKeyAtPlayPosition,
      StopPlaybackForEdit,
      ResetTransportState,
      ActivateCurrentSection,
      SetSectionLength,
      RefreshOutputsPointer,
      ResetMasterRecord,
      RemoveVanishedSynthOutputs,
      ReconcilePortTable,
      SendShortToPortIndex,
      ReleaseAllHeldNotes,
      SuspendSourceStreams,
  };
}
