// What track outputs and audio data ask of the audio engine, plug-in hosting
// and the audio file table: the driver records that serve track outputs, the
// delivery routines of soft-synth ports and ReWire channels, releasing
// plug-in racks, and whether an audio file is open in the song.
#pragma once
#include <cstdint>

#include "midi/send_routines.h"
#include "platform/types.h"

// An audio driver record of the engine (ASIO, Windows audio).
struct AudioDriverOps;
constexpr int32_t kTrackOutputDrivers = 2;
// The driver records that serve track outputs, ASIO first; null when absent.
extern AudioDriverOps* gAudioDrivers[kTrackOutputDrivers];
uint8_t AudioDriverDeviceType(const AudioDriverOps* driver);
int32_t AudioDriverPortCount(const AudioDriverOps* driver);
// The routine that delivers a track's events to an output of the driver.
MidiSendRoutine AudioDriverEventCallback(const AudioDriverOps* driver);

// Device type 20: to the soft-synth port with the id (port 0: every port
// that has a plug-in and is switched on).
void DeliverToSynthPort(const MidiPacket* packet, uint8_t port);
// Device type 21: into the ReWire channel's ring of events.
void DeliverToRewireChannel(const MidiPacket* packet, uint8_t port);

// Frees a saved rack with what its records hold and clears the variable.
void DisposeSavedRack(Handle* rack);
// Removes the plug-ins a rack handle lists from the host and frees it.
void RemoveRackPlugins(Handle rack);
// Detaches the data's live plug-in chain and removes its plug-ins.
void ReleasePluginChain(Handle data, void* chain);

// The audio file table's entry for the file: its index with *isNew 0, or,
// when no entry has the file, the last entry without a file reference (-1
// when none) with *isNew 1.
int32_t FindOpenAudioFile(const FileSpec* spec, uint8_t* isNew, int32_t owner);
