// Sending a track's events while it plays: channel events to a send routine
// (notes with their note-off scheduled, transposed and velocity-offset),
// controllers through the outputs' controller maps, SysEx to MIDI ports.
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "model/section.h"
#include "model/send_routines.h"
#include "model/track_event.h"

// Bit 0 of the play options (gSyncFlags): outputs follow MIDI controllers.
constexpr uint8_t kSyncFlagMidiControl = 0x01;

// Sends one channel event with the status given (kind | channel) to a port.
// `output` is the output the event goes through, or null for the track's
// own destination. Notes whose note-off cannot be scheduled are not sent.
void SendTrackEvent(MidiSendRoutine routine, OutputChannel* output, const TrackEvent* event,
                    uint8_t port, Track* track, int32_t deviceType, uint8_t status, uint8_t kind);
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
