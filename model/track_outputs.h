// Where a track's events go: the kind of track its output makes it, the
// channel it uses, the output entries of a track that plays through the
// outputs table, and the send routine of a device type.
#pragma once
#include <cstdint>

#include "model/device_types.h"
#include "model/output_channel.h"
#include "model/section.h"
#include "model/send_routines.h"

// An output entry that names no output.
constexpr uint16_t kNoOutputEntry = 0xFFFF;

struct AudioDriverOps;

// Whether the track's MIDI (its several-outputs flag) or its audio plays
// through the outputs table.
bool TrackUsesOutputsTable(const Track* track);
// Calls entry(track, i) for each of the track's output entries that name
// outputs: the first (byte 80) ones, and entry 7 when its bit is set.
template <typename Entry>
void ForEachTrackOutputEntry(Track* track, Entry entry) {
  constexpr int32_t kSecondAudioSlot = 7;
  const int32_t used = track->outputCount < kOutputSlots ? track->outputCount : kOutputSlots;
  for (int32_t i = 0; i < used; ++i) entry(track, i);
  if ((track->audioFlags & kTrackAudioSecondSlot) && used <= kSecondAudioSlot) entry(track, kSecondAudioSlot);
}

// The current track's kind byte (audio, no output, routed audio or MIDI)
// from its output.
void UpdateTrackKind();

// The channel of the current track, as the editors show it.
extern uint8_t gCurrentChannel;

// The track's channel byte (the current track's for null): its low nibble,
// or the whole byte when the track has audio data.
uint8_t GetTrackChannel(const Track* track);
// Brings gCurrentChannel, the track's last applied channel and, for a track
// that uses several outputs, its program in line with its output.
void UpdateCurrentChannel();
// For a current track that uses several outputs: clamps its output indexes
// to the main outputs, takes its program from its first output and marks the
// outputs of an audible track as played.
void AssignTrackOutputs();
// Resolves each slot of the entry in the mask and stores its send routine;
// the other slots get none; the mask becomes the entry's slot mask.
void SetOutputPorts(OutputChannel* entry, uint8_t mask);
void SetOutputPortsOfEntry(OutputChannel* entry);
// A MIDI-port slot's remembered port id becomes the id of the port-table
// entry its index names (0 when it names none); other slots keep theirs.
void RefreshPortId(OutputChannel* output, int32_t slot);
// Every main output's MIDI-port slots take the ids of the ports they point
// at, so that the ids saved with them follow the table they are used with;
// nothing without a port table.
void RefreshOutputPortMasks();
// The driver record serving the device type, or null.
AudioDriverOps* FindOutputDriver(int32_t deviceType);
// The audio device type in use (17 ASIO, 24 Windows audio; 0 while fresh
// settings name none), which picks the driver the engine asks.
extern int32_t gAudioDeviceType;
// The routine that delivers events to an output of the device type; the
// do-nothing routine when the type has no driver.
MidiSendRoutine GetOutputDriverCallback(int32_t deviceType);
