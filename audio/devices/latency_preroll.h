// Plug-in latency pre-roll: before the first audible block of a run the
// driver calls PrerollAudioNodes once per device block until it answers 1.
// The first two calls prime every rack (so plug-ins start from a defined
// state); the following ones render the nodes with the largest latency one
// block ahead each, until every node has caught up with its latency.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;

// Priming passes still to run; the engine start sets it to 2.
extern std::atomic<int32_t> gPrerollCount;
// While set, nodes with the hold flag do not run in normal blocks.
extern std::atomic<uint8_t> gPreRollHold;
// Set while the priming passes render: the run's first two blocks, which
// sound before the clock's start gates open and still belong to the song.
extern std::atomic<uint8_t> gPrimingPass;

// 1 when the pre-roll is complete, else 0.
int32_t PrerollAudioNodes(AudioChannelNode* first, int32_t frames);
// Renders the node one block ahead when it is among those with the most
// latency still to pre-roll; 0 while the node has not caught up, else
// `result`.
int32_t PrerollNodeLatency(int32_t result, AudioChannelNode* node, int64_t blocksNeeded, int32_t frames);
// Frames by which the pre-roll runs a track node's rack ahead beyond its
// latency (it renders whole blocks ahead): the node's material must start
// that much later for its output to meet the others'. 0 for inputs, busses
// and outputs.
int32_t PrerollOvershoot(const AudioChannelNode* node);
// The first priming pass over every playing track node; the first error.
OSErr PrimeAllNodes();
OSErr PrimeNodeRack(AudioChannelNode* node);
// The second priming pass.
void PrerollAllNodes();
void PrerollNodeRack(AudioChannelNode* node, int32_t frames);
// The output and bus nodes' share of a pass; returns the pass number after
// `count` passes, and the last pre-roll result in `lastValue`.
int32_t PrerollOutputs(int32_t firstPass, int32_t count, int32_t* lastValue);
