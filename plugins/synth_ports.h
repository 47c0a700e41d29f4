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

#include "model/plugins_hooks.h"
#include "platform/types.h"
#include "plugins/plugin_insert.h"

struct AudioChannelData;
struct PluginInstance;
struct PluginMidiEvent;

constexpr uint32_t kSynthPortKind = 20;
constexpr int32_t kMetronomeSynthPort = 254;
constexpr uint16_t kSynthPortHidden = 1 << 0;

// Live MIDI into a port: written by the MIDI input and user-interface
// threads under the interlocked lock, read by the engine thread. Full when
// write + 1 equals read (modulo 256).
constexpr int32_t kSynthRingEntries = 256;
struct SynthInputRing {
  std::atomic<int32_t> lock{0};
  PluginMidiEvent* entries = nullptr;  // 256 items of 32 bytes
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
static_assert(sizeof(SynthPort) == kSynthPortRecordSize, "the table holds the records a document stores");

// The table: gSynthPortCount records in the relocatable block gSynthPorts.
extern Handle gSynthPorts;
extern int32_t gSynthPortCount;

// The metronome's channel data (the rack of the `Metronome` plug-in), set
// while the click instrument is loaded; 0 when the metronome has no channel.
extern Handle gMetronomeChannelData;

// The record at an index of the table (the block stays locked), or null.
SynthPort* SynthPortAt(int32_t index);

// Gives a channel's rack a port. *number: the wanted number (negative:
// any), the number given on return. mixerChannel: the outputs-table index
// of a main output or aux bus, or -1 for the current track. 0 or the
// memory status.
OSErr AssignSynthPort(Handle channelData, int32_t* number, int32_t mixerChannel);
// Empties the table and rebuilds it from the song's tracks and the mixer's
// channels; port 254 follows the metronome's channel.
void RebuildSynthPorts();
// force 0 rebuilds always; else only when the metronome's routing changed.
void RebuildSynthPortsIfNeeded(int32_t force);

// Lookups; hidden ports are skipped except by FindSynthPortById with a
// mask of 0.
SynthPort* FindSynthPortByInstance(const PluginInstance* instance);
// The instance id of the soft synth a visible port plays (its rack's
// head), 0 when the port has none.
uint32_t GetSynthPortInstance(uint8_t number);
// The unique id of the plug-in of that synth (kept across runs, unlike the
// instance id), 0 when the port has none.
uint32_t GetSynthPortIdentity(uint8_t number);
// The number of the visible port whose rack holds the instance with the
// id, or -1.
int32_t GetPluginSynthPortId(uint32_t instanceId);
SynthPort* FindSynthPortByAux(int32_t auxIndex);
// The index of the track of the current section whose rack the port with
// that number plays, or -1: no such port, or one of a main output, an aux
// bus, the metronome or a track of another section.
int32_t GetSynthPortTrack(int32_t number);
// The number of another visible port with the same name, else number.
int32_t FindSynthPortIdByName(int32_t number);
// Where a port's instrument sits, in the kinds an instrument's MIDI
// assignment uses: an aux bus (channel: its aux index) before a main output
// (channel: the output), else a track (channel: its index in the section).
struct SynthPortTarget {
  int32_t kind = kAssignTrack;  // kAssignAux, kAssignTrackMainOutput or kAssignTrack
  int32_t channel = 0;
  int32_t section = -1;  // a track port's section; -1 the metronome's port untied
};
SynthPortTarget GetSynthPortTarget(const SynthPort* port);
// The channel data a port plays (0 when it plays nothing valid); *section
// (when given) receives the section of a track port.
Handle GetSynthPortChannelData(const SynthPort* port, Handle* section);

// The channel data behind the current track's soft-synth port (with
// followPort), else the current track's own, else that of the mixer channel
// gCurrentOutputIndex; *port (when given) receives the track's port or null.
Handle GetCurrentAudioChannelData(SynthPort** port, bool followPort);
// Ties port 254 to the current section (tie), or unties it.
void SetMetronomePortSection(bool tie);

// Stores the instance in the port, counts a use and clears hidden (sets it
// for a null instance); returns the old flags | 1, or 0 without the port.
int32_t BindInstanceToSynthPort(PluginInstance* instance, int32_t number);

// Live MIDI into a port's ring; false when the ring was full (the event is
// dropped) or the port has none. Safe from several writer threads; the
// caller holds the port (SendToSynthPorts does so for the MIDI threads).
bool PostToSynthPortRing(SynthPort* port, const PluginMidiEvent* event);
// To the port with the number, or (number 0) to every visible numbered port;
// dropped while the table is being changed. Any thread.
void SendToSynthPorts(const PluginMidiEvent* event, int32_t number);
// Gives the port a ring (null: none) once no sender can still be writing
// to the one it had; the user-interface thread.
void SetSynthPortRing(SynthPort* port, SynthInputRing* ring);

// Port 254 counts and is listed only withMetronome; hidden ports count but
// are never listed.
// (CountSynthPorts: plugins/plugin_service.h.)
int32_t GetNthSynthPortId(int32_t n, bool withMetronome);
// gSynthPortCount from the block's size.
void RefreshSynthPortCount();
// The port's name, between "[" and "]" when it is hidden; name is left as
// it was for a number no port has. Returns name.
StringPtr GetSynthPortName(int32_t number, StringPtr name);
// Hides every port but 254 whose use count is 0.
void HideUnusedSynthPorts();
// The instruments of an aux bus rest while no track plays its port. force
// switches this on for the bus; once on, every instance of the bus's rack
// is bypassed when no track of the song has an output on the bus's port
// and switched back on when one has. Returns the rack head's bypass byte
// (0 for a bus without a rack of its own).
int32_t SetSynthPortsAutoBypass(int32_t auxIndex, bool force);


// The document's block: records in memory order <-> stored big-endian
// (the swap is its own inverse).
void SwapSynthPortRecords(Handle block);
// Takes the block read with a document of that version as the table:
// widens 64-byte records, swaps, clears the run-time fields, and settles
// port 254. A block that is not whole records gives kErrRecordBadSize and
// leaves the table empty.
OSErr ReadSynthPorts(Handle block, int32_t version);
// The table as the document stores it: a new block the caller disposes
// (0 for an empty table, or the memory status in *status).
Handle CopySynthPortsForDocument(OSErr* status);
// Converts the port fields of documents before 0x622 and resets use counts.
void FixSynthPortsForOldDocument(int32_t version);
// Track ports of the current section above a deleted track move down.
void FixSynthPortTrackIndexes(int32_t deletedIndex);

// Fills the song model's hook slots that the port table answers.
void WireSynthPorts();
// Every port that plays the instance is hidden and forgets it: the
// instance is being closed.
void HideSynthPortsOfInstance(const PluginInstance* instance);
