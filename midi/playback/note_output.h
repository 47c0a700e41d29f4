// Sending a track's events while it plays: channel events to a send routine
// (notes with their note-off scheduled, transposed and velocity-offset),
// controllers through the outputs' controller maps, SysEx to MIDI ports.
#pragma once
#include <cstdint>

#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/playback/controller_map.h"
#include "model/device_types.h"
#include "model/output_channel.h"
#include "model/section.h"
#include "model/send_routines.h"
#include "model/track_event.h"

// Bit 0 of the play options (gSyncFlags): outputs follow MIDI controllers.
constexpr uint8_t kSyncFlagMidiControl = 0x01;

// A message of up to three bytes from the program to a port (length: the
// packet's, 6 plus the byte count).
inline void SendProgramMessage(MidiSendRoutine routine, uint8_t port, uint8_t length, uint8_t b0, uint8_t b1,
                               uint8_t b2) {
  const MidiPacket packet = {kPacketFromProgram, length, 0, {b0, b1, b2}};
  routine(&packet, port);
}
// The device types whose controllers the outputs' controller maps may take.
constexpr int32_t kMidiControllerMapTypes = 25;
inline bool IsMappedType(int32_t deviceType) {
  return deviceType < kMidiControllerMapTypes && deviceType != kDeviceTypeOff;
}

// The parts of SendTrackEvent below: a note with its note-off, and a short
// event through an output or as a controller that may do more than go out.
void SendTrackNote(MidiSendRoutine routine, const NoteEvent* note, uint8_t port, Track* track, uint8_t status);
void SendTrackShortEvent(MidiSendRoutine routine, OutputChannel* output, const ShortEvent* event, uint8_t port,
                         Track* track, int32_t deviceType, uint8_t status, uint8_t kind);

// Sends one channel event with the status given (kind | channel) to a port.
// `output` is the output the event goes through, or null for the track's
// own destination. Notes whose note-off cannot be scheduled are not sent.
// Inline: the clock sends nearly every event of a playing song through it,
// and most only go out as they stand.
inline void SendTrackEvent(MidiSendRoutine routine, OutputChannel* output, const TrackEvent* event, uint8_t port,
                           Track* track, int32_t deviceType, uint8_t status, uint8_t kind) {
  if (routine == nullptr || (event->flags & kEventNotSent) != 0) return;
  if (kind < kEventKindPolyPressure) {
    SendTrackNote(routine, reinterpret_cast<const NoteEvent*>(event), port, track, status);
    return;
  }
  const auto* data = reinterpret_cast<const ShortEvent*>(event);
  // Without an output only a controller may be held back (first pass only,
  // on a repeat pass) or taken by an output's map; the full path decides.
  const bool controllerAsksMore =
      kind == kEventKindController &&
      (((track->stateFlags & kTrackStateRepeatPass) && (event->flags & kEventControllerFirstPassOnly)) ||
       (IsMappedType(deviceType) && ControllerMayMapOutput(data->data1, status & 0x0F)));
  if (output != nullptr || controllerAsksMore) {
    SendTrackShortEvent(routine, output, data, port, track, deviceType, status, kind);
    return;
  }
  SendProgramMessage(routine, port, data->data2 > 127 ? 8 : 9, status, data->data1, data->data2);
}
// Sends a SysEx event of the track to its destination (MIDI ports only).
void SendTrackSysEx(Track* track, const TrackEvent* event);
// The output's bank word follows bank-select controllers 0 (high seven
// bits) and 32 (low seven bits), marking which one arrived.
void UpdateOutputBank(OutputChannel* output, uint8_t controller, uint8_t value);
// A program change played through the output: the output shows it.
void ShowOutputProgram(OutputChannel* output, uint8_t program);
// Whether a controller message still has to be sent: a controller mapped to
// an output's volume or pan changes that output instead when the output is
// not enabled for MIDI control. message: status, controller, value (the
// value may be rescaled).
bool MapControllerToOutput(int32_t deviceType, int32_t port, uint8_t* message, uint8_t status);

// The MIDI bytes of a SysEx event (after its leading 0xF0, through 0xF7)
// and their count; false for a damaged record.
bool SysexEventBytes(const TrackEvent* event, const uint8_t** bytes, uint32_t* count);
