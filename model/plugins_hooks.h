// What the song model and the MIDI side need of plug-in hosting: the time per
// tick it hands to its plug-ins, the soft-synth port table kept in step with
// the tracks and outputs, the audio channel nodes the outputs table renumbers,
// releasing racks and chains, and the plug-in state the undo store keeps. The
// host lives above the MIDI layer, so both reach it through this record, which
// the host fills at start-up. Until then the defaults answer (see
// model/standin_plugins.cpp). The MIDI clock thread calls
// SetAudioTickDuration: whatever fills it never allocates or takes a lock.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "model/send_routines.h"
#include "platform/types.h"

struct SynthPort;  // a record of the soft-synth port table
struct AudioChannelNode;
struct PluginInstance;
// A routine of ForEachAudioChannelNode; a non-zero result ends the walk.
using AudioNodeFn = int32_t (*)(AudioChannelNode* node, void* data);

// The soft-synth port block of a document: whole records of 80 bytes,
// 64 in documents below version 0x651.
constexpr int32_t kSynthPortRecordSize = 80;
constexpr int32_t kOldSynthPortSize = 64;
constexpr int32_t kSynthPortRecordVersion = 0x651;
inline int32_t StoredSynthPortSize(int32_t version) {
  return version < kSynthPortRecordVersion ? kOldSynthPortSize : kSynthPortRecordSize;
}

struct PluginHostHooks {
  // The engine's seconds per tick from an effective tempo (tenths of BPM).
  void (*SetAudioTickDuration)(int32_t tempo);

  // Device type 20: to the soft-synth port with the id (port 0: every port
  // that has a plug-in and is switched on).
  void (*DeliverToSynthPort)(const MidiPacket* packet, uint8_t port);
  // Rebuilds the soft-synth port table when it needs it (flag 1: end of play).
  void (*RebuildSynthPortsIfNeeded)(int32_t flag);
  // Rebuilds the soft-synth port table after the output channels changed.
  void (*RebuildSynthPorts)();
  // Soft-synth ports owned by tracks of the current section above the deleted
  // index move down by one.
  void (*ShiftSynthPortTrackIndexes)(int32_t deletedIndex);
  // Takes the soft-synth port block read with a document of that version
  // (the handle is the callee's from then on); 0 or kErrRecordBadSize for a
  // block that is not whole records.
  OSErr (*ReadSynthPorts)(Handle block, int32_t version);
  // The soft-synth port block as a document stores it, a new handle for the
  // caller (0 when there are no ports, or on failure with *status set).
  Handle (*CopySynthPortsForDocument)(OSErr* status);
  // The port with the id whose flags do not match the mask, or null.
  SynthPort* (*FindSynthPortById)(int32_t id, uint32_t flagMask);
  // The soft-synth port id of a plug-in instance, or -1 when it has none.
  int32_t (*GetPluginSynthPortId)(uint32_t instance);

  // Walks every audio channel node (track nodes first, then the bus nodes).
  void (*ForEachAudioChannelNode)(AudioNodeFn routine, void* data);
  // The head of the plug-in rack the node plays, or null.
  PluginInstance* (*AudioNodeRackHead)(const AudioChannelNode* node);
  // The node's 16-bit index into the outputs table (-1 none).
  int16_t (*GetAudioNodeOutputIndex)(const AudioChannelNode* node);
  void (*SetAudioNodeOutputIndex)(AudioChannelNode* node, int16_t index);

  // Removes the plug-ins a rack handle lists from the host and frees it.
  void (*RemoveRackPlugins)(Handle rack);
  // The racks of undo copies. Keeping a live rack gives a rack handle that
  // holds its plug-ins (0 when nothing is hosted, the copy then has no
  // rack); parking does the same and takes the rack out of play; restoring
  // gives the live rack of a kept handle back to the owner's data (and
  // frees the handle).
  Handle (*KeepRackForUndo)(void* chain);
  Handle (*ParkRackForUndo)(void* chain);
  void* (*RestoreRackFromUndo)(Handle rack, Handle owner);
  // Detaches the data's live plug-in chain and removes its plug-ins.
  void (*ReleasePluginChain)(Handle data, void* chain);
  // The document form of the live rack of a channel data (a rack image,
  // docs/rack_image.h) as a new block for the caller; *form stays 0 when
  // the data holds no live rack. 0 or the memory status.
  OSErr (*SaveRackForDocument)(Handle channelData, Handle* form);
  // After a document of that version is read: every rack the song holds as its stored form
  // is played again by live plug-ins; a rack that cannot be is reported
  // and stays stored, so that saving the song keeps it.
  void (*RestoreSavedRacks)(uint16_t documentVersion);
  // Builds the Plug-Ins window's list from the plug-in list again (the
  // start-up passes (1, 0)).
  void (*BuildPluginList)(int16_t rebuild, int16_t keepSelection);

  // The placements of the plug-in editor windows: an empty slot receives
  // those of the open windows (it stays 0 when none is open); the windows
  // are put back where a held handle says.
  void (*CapturePluginWindowPlacements)(Handle* slot);
  // Per selected track (a ForEachTrackRecord routine, data a Handle*):
  // appends the state chunk of the track's soft-synth plug-in to the handle.
  int32_t (*SavePluginStateForUndo)(void* data, Track* track);
  // Hands saved state chunks back to the plug-ins they came from.
  void (*RestorePluginStateFromUndo)(Handle state);

  // The loaded `Metronome` plug-in's instance; null when it is not loaded.
  void* (*GetMetronomePlugin)();
  // The soft-synth port id of the `Metronome` plug-in, loading it first
  // when needed.
  int32_t (*GetMetronomePluginPort)();
  // The three routing bytes of an instance's audio output 0..31 (-50 above,
  // nothing given); with asPresent, a device type that is 0 or has no
  // audio driver is given as 11 (none).
  OSErr (*GetPluginOutputRouting)(void* instance, int32_t output, uint8_t* port, uint8_t* deviceType,
                                  uint8_t* third, bool asPresent);
  // Routes the instance's audio output to a destination.
  void (*SetPluginOutputRouting)(void* instance, int32_t output, uint8_t port, uint8_t deviceType, uint8_t third);
  // The instance's audio output pin pairs (0 for none), with bit i of
  // *stereoMask set when pair i is stereo.
  int32_t (*GetPluginOutputPairs)(void* instance, uint32_t* stereoMask);
  // The n-th (from 0) loaded plug-in that produces MIDI: its id as an input
  // source, and its name; 0 when there are fewer.
  int32_t (*GetMidiPluginSource)(int32_t n, StringPtr name);
  // The soft synth on a synth port: the 32-bit link to its program record
  // and its instance id, the 32 bits that name the hosted instance (0 when
  // the port has no synth).
  uint32_t (*GetSynthProgramRecord)(uint8_t port);
  uint32_t (*GetSynthPortInstance)(uint8_t port);
  // What names the soft synth on a synth port from one run of the program
  // to the next (the instance id does not): its plug-in's unique id as the
  // plug-in list keeps it; 0 when the port has no synth.
  uint32_t (*GetSynthPortIdentity)(uint8_t port);
};
extern PluginHostHooks gPluginHost;
