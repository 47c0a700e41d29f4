// The soft-synth ports: one MIDI output port of kind 20 for every channel
// whose rack holds an instrument, mapping a port number to the channel
// data (a track's, a main output's or an aux bus's) whose rack plays it.
// The table is stored with the song, rebuilt from the tracks and mixer
// channels, and read by the engine on every block. Port 254 belongs to the
// `Metronome` plug-in's channel.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelData;
struct PluginInstance;
struct VstMidiEvent;

constexpr uint32_t kSynthPortKind = 20;
constexpr int32_t kMetronomeSynthPort = 254;
constexpr uint16_t kSynthPortHidden = 1 << 0;

// Live MIDI into a port: written by the MIDI input and user-interface
// threads under the interlocked lock, read by the engine thread. Full when
// write + 1 equals read (modulo 256).
constexpr int32_t kSynthRingEntries = 256;
struct SynthInputRing {
  std::atomic<int32_t> lock{0};
  VstMidiEvent* entries = nullptr;  // 256 items of 32 bytes
  std::atomic<uint32_t> writeIndex{0};
  std::atomic<uint32_t> readIndex{0};
};

// One port, 80 bytes; the document holds the same bytes big-endian. The
// run-time fields at 64 and 72 are pointer-wide here and are never stored.
struct SynthPort {
  uint8_t name[32];        // 0: length-prefixed, at most 31 characters
  uint32_t kind;           // 32: 20
  uint32_t number;         // 36: 1 to 253; 254 the metronome's
  int32_t auxIndex;        // 40: 0 and up an aux bus; negative none
  uint16_t flags;          // 44: kSynthPortHidden
  uint16_t trackIndex;     // 46
  uint32_t unused48;       // 48
  uint16_t useCount;       // 52
  uint16_t subsectionRef;  // 54: 64 or more = none
  uint32_t unused56;       // 56
  int16_t sectionNumber;   // 60: -1 the metronome port not tied to a section
  uint8_t subsectionTrack; // 62
  uint8_t mainOutputPlus1; // 63
  SynthInputRing* ring;    // 64: run time
  PluginInstance* instance;  // 72: run time, the rack's head
};
static_assert(offsetof(SynthPort, number) == 36 && offsetof(SynthPort, flags) == 44 &&
                  offsetof(SynthPort, useCount) == 52 && offsetof(SynthPort, sectionNumber) == 60 &&
                  offsetof(SynthPort, mainOutputPlus1) == 63 && offsetof(SynthPort, ring) == 64 &&
                  offsetof(SynthPort, instance) == 72 && sizeof(SynthPort) == 80,
              "a soft-synth port keeps its stored 80-byte layout");
// Documents below this version stored 64-byte records.
constexpr int32_t kSynthPortRecordVersion = 0x651;
constexpr int32_t kOldSynthPortSize = 64;

// The table: gSynthPortCount records in the relocatable block gSynthPorts.
extern Handle gSynthPorts;
extern int32_t gSynthPortCount;

// Gives the channel data a port: the wanted number (*port, 1 to 254) when
// it is free or hidden, else the smallest free one; mixerChannel is the
// output row of a mixer channel's data, -1 for a track's. 0 or the memory
// status, with the number in *port.
OSErr AssignSynthPort(Handle channelData, int32_t* port, int32_t mixerChannel);
// Empties the table and builds it again from the tracks and mixer channels.
void RebuildSynthPorts();
// Every port that plays the instance is hidden and forgets it: the
// instance is being closed.
void HideSynthPortsOfInstance(const PluginInstance* instance);
