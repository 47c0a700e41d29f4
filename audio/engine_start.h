// Starting and stopping the engine: building the graph of one run, taking
// and releasing its nodes, pointing a node at its output, and draining the
// nodes before they are released. Everything here runs on the user-interface
// thread while no driver callback renders (devices start only after the
// build, and StopDevice returns before anything is released).
#pragma once
#include <atomic>
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

struct AudioChannelData;
struct AudioChannelNode;
struct AudioDriverOps;
struct OutputChannel;
struct SendSlot;

// Modes of StartAudioEngine.
// Start flags: bit 0, the caller made the one track to play current.
constexpr int32_t kFlagsCallerSelected = 0x01;
constexpr int32_t kEngineModePlay = 0;
constexpr int32_t kEngineModeNoBusses = 1;
constexpr int32_t kEngineModeOffline = 3;
constexpr int32_t kEngineModeBackward = 4;
constexpr int32_t kEngineModeNoActivity = 5;
constexpr int32_t kEngineModeTransportNoBusses = 6;
constexpr int32_t kEngineModeRenderBusses = 7;
constexpr int32_t kEngineModeJukebox = 8;
// Stop modes: 0 stops and releases everything, 1 pauses.
constexpr int32_t kStopRelease = 0;
constexpr int32_t kStopPause = 1;

// What the builders of a run read: the run's range, flags, mode and given
// driver, and the first driver that received a node.
// The playing section plays (bit 0) with its audio (bit 2) while a run lasts.
constexpr uint8_t kSectionPlaysAudio = 0x05;

struct EngineRun {
  PositionRecord start;
  PositionRecord end;
  int32_t flags;
  int32_t mode;
  AudioDriverOps* driver;
  AudioDriverOps* firstDriver;
  // The section the run plays: run ticks are its ticks, also for the nodes
  // of tracks inside its subsections.
  Handle section;
  // The playing section's header bytes as they were before the run marked
  // it as playing audio; the stop gives them back, since bit 0 of the play
  // flags is also the stored "conductor repeats" choice.
  Handle markedSection;
  uint8_t savedPlayFlags;
  uint8_t savedAudioEngineByte;
};
extern EngineRun gEngineRun;
// The mixing cores' round robin: the next core index to hand out.
extern int32_t gNodeCoreCounter;
// The rate of the run's first driver; the MIDI clock thread reads it at a
// cycle jump, hence an atomic.
extern std::atomic<double> gEngineSampleRate;

// Builds the graph of one run from start to end (tick in the first field);
// flags bit 0: the caller already selected what plays; driver, when given,
// carries every node of the run. The first non-zero status of the build.
OSErr StartAudioEngine(const PositionRecord* start, const PositionRecord* end, int32_t flags, AudioDriverOps* driver,
                       int32_t mode);
// Stops the drivers, releases the nodes (a pause keeps those that survive
// it) and reports the first engine error once. quick skips stopping the
// node streams and waiting for the racks.
void StopAudioEngine(int32_t mode, bool quick);

// The next free entry of gTrackNodes, zero-filled; null at the limit or
// when no memory is left. The caller counts it.
AudioChannelNode* AllocChannelNode();
// What to report for a null from AllocChannelNode: the pending memory error,
// else -108 below the limit, else 116.
OSErr ChannelNodeAllocError();
// Puts the node on a mixing core (index < 0: the next of the round robin);
// nothing without mixing cores.
void AssignNodeCore(AudioChannelNode* node, int32_t index);
// The output the node plays to, and the output node it mixes into (null:
// the device).
void SetNodeDestination(AudioChannelNode* node, int16_t outputIndex, int32_t mode);
// Points the node at an output: destination, level, pan, gains, output pair
// (-1: the output's port) and sends.
void InitChannelNodeForOutput(int16_t outputIndex, int32_t outputPair, AudioChannelNode* node);

// The main output that best matches a destination, or -1: 8 for the same
// device type (else 4 when both or neither have an audio driver, none for
// the wanted type 11), +2 for the same port, +1 for the same channel; the
// first of the best wins. Outputs not enabled, flagged with the mask bit, or
// (audio only) carrying a chain are passed over; exact wants all three.
int16_t FindMatchingOutput(uint8_t deviceType, uint8_t port, uint8_t channel, int32_t maskBit, bool exact,
                           bool audioOnly);
// The node's sends from the output's send slots whose bus node exists,
// and whether the node feeds effects.
void BuildSendList(AudioChannelNode* node, int32_t outputIndex);
// Input, linked and output nodes keep their buffers through a pause.
bool NodeSurvivesPause(const AudioChannelNode* node);

// The node an audio data block links to while a run lasts (null: none).
AudioChannelNode* ChannelDataNode(const AudioChannelData* data);
void SetChannelDataNode(AudioChannelData* data, AudioChannelNode* node);
// An output's audio data, null when it has none; whether it carries a
// plug-in chain.
AudioChannelData* OutputAudioData(const OutputChannel* output);
bool OutputHasChain(const OutputChannel* output);

struct OutputLevel {
  int32_t level;  // 0x8000 = unity; 0 when the output is off
  int16_t pan;
  bool off;
};
// The fader level and pan of the node's output (or the current track's).
OutputLevel ReadOutputLevel(AudioChannelNode* node);
// The level and pan an output gives its nodes: its fader-law gain while it
// is switched on, else 0.
OutputLevel OutputChannelLevel(OutputChannel* output);
// A send slot's level as a gain (0 unless the send is on), and whether it
// is taken after the fader.
int32_t OutputSendLevel(const SendSlot& slot);
bool OutputSendPostFader(const SendSlot& slot);

// With profile the nodes' CPU figures join the report of a stop for error
// 52; without, they go to the debug output.
void ReleaseChannelNode(AudioChannelNode* node, int32_t mode, bool profile);
void ReleaseBusNodes(int32_t mode, bool profile);
// The node table keeps its nodes between runs for reuse; this lets them go
// for good. Only while the engine is stopped.
void FreeChannelNodes();
// Ends the nodes' streams, racks and worker jobs, each wait bounded.
void DrainChannelNodes(int32_t mode, bool stopStreams, bool quick);
// Restarts a running node's stream from a frame position at its rate; -50
// without driver or section, else the stream's status.
OSErr RestartChannelNode(AudioChannelNode* node, int32_t mode, int64_t position);
// A section about to be freed: every node that plays it forgets it, so no
// later release or restart reaches a freed block.
void ForgetSectionInAudioNodes(Handle section);
// Ends the bus nodes of a record pass once the engine moved on a block.
void FinishRecordPass();
