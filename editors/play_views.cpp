// Stopping external following stops the transport and ends the time-code
// measurement and a pending relocation.
#include "editors/play_views.h"

#include "midi/midi_clock.h"
#include "midi/song_position.h"
#include "midi/transport.h"
#include "midi/transport_state.h"

OSErr StopExternalFollowing() {
  SetTransportRequestBits(kTransportStop);
  ResetTransportState();
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  gEngineFlags2.fetch_and(uint8_t(~kEngineFlag2Relocate));
  gClockRunning.store(0);
  return 0;
}
