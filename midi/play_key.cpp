// The key that playback keeps in force follows a key edit made while the
// song plays on the multimedia timer.
#include "midi/play_key.h"

#include "midi/midi_clock.h"
#include "midi/tick_scheduler.h"
#include "model/conductor_event.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/play_state.h"

void ReloadKeyAtPlayPosition() {
  if (gClockSource != kClockSourceMultimediaTimer) return;
  if (gMidiTimer.mode.load() <= kClockModeIdle) return;
  // The key edited must be the key of the section that plays.
  if (gCurrentSectionHandle != gPlaySectionHandle) return;
  ConductorState state = gConductorState;
  gKeySignature.store(int16_t(GetKeyAt(gConductorTick.load() + 1, &state)));
}
