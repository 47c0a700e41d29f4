// Putting plug-ins into racks and taking them out again: the channel a new
// plug-in goes to (a track, an aux bus, a main output), the channel data
// made for it on demand, the insertion under undo with the wiring that lets
// an instrument hear its track, and the removals with the bookkeeping of
// everything that names a rack position. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;

// Target kinds of GetTargetChainForInsert.
constexpr int32_t kInsertTargetEffectsWindow = 4;
constexpr int32_t kInsertTargetTrack = 5;
constexpr int32_t kInsertTargetOutput = 6;
constexpr int32_t kInsertTargetEffectsWindowDrop = 14;

// MIDI assignment kinds of an inserted instance.
constexpr int32_t kAssignTrack = 1;
constexpr int32_t kAssignAux = 2;
constexpr int32_t kAssignMainOutput = 4;
constexpr int32_t kAssignTrackMainOutput = 9;

// Insertion flags: bit 3 leaves playback and the tracks' wiring alone.
constexpr int32_t kInsertKeepPlayingNoWiring = 1 << 3;
// No undo step.
constexpr int32_t kNotUndoable = -1;

// The channel data that holds an instrument (flag bit 3).
constexpr uint8_t kAudioDataHoldsInstrument = 0x08;

// The target of the insertion in progress (a channel data handle).
extern Handle gInsertTarget;

// Allocates channel data into the slot at the sample rate, 16 bits wide,
// flagged as a channel other than a track unless the slot is the current
// track's; 0 or the memory status.
OSErr NewAudioChannelData(Handle* slot, float sampleRate);
// The channel data of the target (created on demand unless doNotCreate),
// with the target's index and assignment kind; 0 when there is none.
Handle GetTargetChainForInsert(int32_t targetKind, int32_t index, bool doNotCreate, int32_t* outIndex,
                               int32_t* outAssignment);
Handle GetTargetForInsertAndRedraw(int32_t targetKind, int32_t index, bool doNotCreate, int32_t* outIndex,
                                   int32_t* outAssignment);

// Instantiates the plug-in at the end of the channel's rack and wires it;
// with an undo kind (0 and up) as one undoable step of that kind. A driverRate of 0 keeps the
// channel's rate. 0 or the instantiation status (103 counts as 0).
OSErr InsertPluginIntoChannel(int32_t flags, float driverRate, Handle channelData, int32_t listIndex,
                              int32_t synthPort, int32_t undoKind);
// The wiring after an instantiation: the instance's MIDI assignment, the
// instrument's soft-synth port and the tracks that play it, the routing.
void ConnectInsertedPlugin(bool wireInstrument, Handle channelData, int32_t synthPort, int32_t listIndex);

// The first aux bus whose rack is empty (from the last position when asked,
// hidden ones only when asked), a new one when every bus has plug-ins; its
// output row, or -1.
Handle FindOrCreateAuxTarget(int32_t* outRow, bool fromLast, bool includeHidden);
// 1 when an aux bus has no channel data (or, with emptyRacks, an empty
// rack); 0 when every bus has plug-ins, also when there is no bus.
int32_t AnyAuxWithoutRack(bool emptyRacks, bool includeHidden);

// A plug-in dropped on a window goes to that window's target; -1857 when
// the window has none.
OSErr InsertDroppedPlugin(int32_t windowKind, int32_t listIndex);
// The Plug-Ins window's selected plug-in through its menu command.
OSErr InsertSelectedPlugin(int32_t command);

// Points count tracks at the port's channels 0 .. count - 1.
void AssignSynthOutputs(int32_t synthPort, int32_t count, bool keepCurrent);
// The current track's output becomes the soft-synth port on that channel.
void PointTrackAtSynth(int32_t synthPort, int32_t channel);
// The current track takes the name of the rack's first plug-in.
void SetTrackNameFromSynth(Handle channelData, const PluginInstance* instance);
// The synth's own program lists of the port (origin 'A') made afresh from
// the programs the synth reports: one list per 128 programs, bank b
// naming programs 128 b on, each for the synth's instance.
void RefreshSynthProgramLists(uint8_t port, PluginInstance* synth);

// The block size plug-ins are made with: the output driver's, or a default
// while no device tells its own.
int32_t EngineBlockFrames();

// The head of a channel data's rack (null when it holds no live rack).
PluginInstance* ChannelRackHead(Handle channelData);
void SetChannelRackHead(Handle channelData, PluginInstance* head);
