// Stopping external following stops the transport and ends the time-code
// measurement and a pending relocation.
#include "editors/play_views.h"

#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"

OSErr StopExternalFollowing() {
  SetTransportRequestBits(kTransportStop);
  ResetTransportState();
  gEngineFlags.fetch_and(uint8_t(~kEngineFlagMeasuring));
  gEngineFlags2.fetch_and(uint8_t(~kEngineFlag2Relocate));
  gClockRunning.store(0);
  return 0;
}
