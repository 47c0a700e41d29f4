/*
 * Sends one short message straight to the current track's destination. An entry in the outputs
 * table comes first; without one, the track's own port, device type and channel decide the send
 * routine.
 */
#include "editors/current_track_sends.h"

#include <algorithm>

#include "midi/clock/midi_packet.h"
#include "midi/ports/outputs_table_sends.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/send_routines.h"

void SendToCurrentTrack(uint8_t status, uint8_t data1, int32_t data2) {
  const Track* track = gCurrentTrack;
  if (const OutputChannel* output = TrackTableOutput(track)) {
    // A negative second byte means a two-byte message; the unused place is filled with 0.
    const uint8_t message[] = {status, data1, uint8_t(std::max(data2, 0))};
    SendShortToOutput(message, output, data2 < 0 ? 2 : 3);
    return;
  }
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, track);
  const MidiSendRoutine send = SendRoutineOfDeviceType(type);
  // A device type without a send routine drops the message silently.
  if (send == nullptr) return;
  const auto bytes = uint8_t(data2 < 0 ? 2 : 3);
  // The packet's length counts its header too. The channel is merged into the status: 0xC0 on
  // channel 5 goes out as 0xC5.
  const MidiPacket packet{kPacketFromProgram, uint8_t(kMidiPacketHeaderSize + bytes), 0,
                          {uint8_t(status | (channel & kStatusChannelMask)), data1, uint8_t(std::max(data2, 0))}};
  send(&packet, uint8_t(port));
}

uint8_t CurrentTrackChannel() {
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
  return uint8_t(channel & kStatusChannelMask);
}
