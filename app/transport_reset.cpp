// Resetting the transport.
#include "app/transport_reset.h"

#include "midi/engine_counters.h"
#include "midi/midi_clock.h"
#include "midi/playback.h"
#include "midi/transport.h"
#include "midi/transport_state.h"

// External sync and playback rate are reset only when their own flags ask for it; playback is
// stopped in every case.
void ResetTransportState() {
  if ((gSyncFlags.load() & kPlayOptionEndClears) != 0) gExternalSync.store(0);
  if (TransportRequestHas(kTransportFixedTempo)) ResetPlaybackRate();
  StopMidiPlayback(true);
}
