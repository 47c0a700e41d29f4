// The metronome's settings beside its click (midi/playback/metronome_click.h): the
// id of the port the click goes to, so that the port index follows its
// port when the port table changes; the audio destination of the
// `Metronome` plug-in; and the flags derived from the click's destination.
#pragma once
#include <cstdint>

// Where the `Metronome` plug-in plays its audio click.
struct MetronomeAudioOutput {
  uint8_t deviceType;
  uint8_t port;
  int32_t routing;  // the third value of the plug-in's output routing
};
extern MetronomeAudioOutput gMetronomeAudioOutput;

constexpr uint8_t kClickLegacyKind = 0x20;   // bit 5: the click's device type is 5
constexpr uint8_t kClickRecordOnly = 0x40;   // bit 6: "Record only metronome"
constexpr uint8_t kLegacyClickDeviceType = 5;

// gMetronomePortId: 0 for a soft-synth click, else the id of the port at
// the click's index.
void StoreMetronomePortId();
// True when the click goes to the `Metronome` plug-in's soft-synth port.
bool IsMetronomeOnPlugin();
// Bit 5 of the click flags follows the legacy device type.
void UpdateMetronomeFlags();
// Takes the routing of the plug-in's first audio output as the metronome's
// audio destination; the index of the main output on that destination, or
// -1.
int32_t GetMetronomeAudioOutput(void* plugin);
