// The engine's side of the soft-synth ports: a node that plays a port gets
// the port's live input and the metronome's clicks, the tempo reaches the
// nodes, and plug-ins read the block being rendered.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/plugins_hooks.h"

struct AudioChannelNode;
struct PluginInstance;

// The engine's seconds per tick and tempo (tenths of BPM) as the song's
// tempo last set them; read by the nodes at each block.
extern std::atomic<double> gSecondsPerTick;
extern std::atomic<int32_t> gEngineTempo;

// The port whose instrument heads the chain gets the node's ring; the node
// takes the port's number, the metronome's flag, and starts its clock at
// the run's start. The user-interface thread, before the node renders.
void BindNodeToSynthPort(AudioChannelNode* node, PluginInstance* chain);
// The ReWire strip's node (no port, no clicks) starts its clock at the
// run's start. The user-interface thread, before the node renders.
void StartReWireBlockClock(AudioChannelNode* node);
// After a jump of the transport: every sounding note of the node's synth
// ends at the next block's start, and its clock goes on from the node's new
// place. The thread that renders the node.
void RelocateSynthEvents(AudioChannelNode* node);
// A routine of ForEachAudioChannelNode (data: the tick, an int32_t): the
// node's clock moves to the tick at its next block. Any thread.
int32_t SetNodeReWirePositions(AudioChannelNode* node, void* tick);
// The port lets go of the node's ring (before the node's events go).
void UnbindNodeFromSynthPort(AudioChannelNode* node);
// Every audio channel node: track nodes first, then the bus nodes.
void ForEachAudioChannelNode(AudioNodeFn routine, void* data);
// The tempo in tenths of BPM: gSecondsPerTick = 600 / (clocks per quarter x
// tempo). Never allocates or locks: the MIDI clock thread calls it.
void SetAudioTickDuration(int32_t tempo);
// What the node's plug-ins read of this block: its position, latency,
// rate and place in the tempo map.
void FillEngineBlockContext(AudioChannelNode* node);
// Fills the song model's slots that the engine answers for the ports.
void WireSynthPortEngine();
