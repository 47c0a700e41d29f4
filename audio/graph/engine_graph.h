// What the workers reach of the mixing graph, the block processing, the
// engine position and the driver record.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct AudioDriverOps;
struct WorkerNode;

// The node whose blocks move the engine position: the first node of the
// first driver. The device thread (its pre-roll), the workers and the user
// interface all read it.
extern std::atomic<AudioChannelNode*> gClockNode;
// Set by StartAudioEngine, cleared by StopAudioEngine (kept by a pause).
extern std::atomic<uint8_t> gEngineRunning;
// The engine's state (kEngineState...): what the run started does, the
// stop mode after a stop.
extern std::atomic<int32_t> gEngineMode;
// The start tick of the run, and 1000 / the first driver's rate.
extern double gEngineStartTick;
extern double gMsPerFrame;
// Track activity is fed during the run (not in mode 5).
extern std::atomic<uint8_t> gTrackActivityOn;
// The longest device block of the running nodes in platform ticks; kept by
// the mixer's meter refresh while 0 or less.
extern std::atomic<int32_t> gBlockTicks;
// Frames rendered since the engine started (moved backwards by a node that
// plays backwards).
extern std::atomic<int64_t> gPositionOffset64;
void AdvancePositionOffset(AudioChannelNode* node, int32_t frames);

// Engine state flags; while the stopping bit is set drivers neither
// dispatch nor wait for blocks.
constexpr uint8_t kEngineStopping = 0x02;
extern std::atomic<uint8_t> gEngineStateFlags;

// Takes a node's output of the previous block (the sink half) into the
// device buffer or the render block.
using AudioNodeSink = void (*)(AudioChannelNode* node, int32_t sinkHalf, void* sinkData);
// One block of a driver's node list, in list order. The sink, when given, is
// called for every node that is not skipped before the block renders. The
// nodes' buffer services go to the service worker, or to the disk worker when
// none is given; they run on the calling thread only while no disk worker
// runs. Core -1 renders every node and does the list-wide work before
// and after (skip flags, sink, halves, audio clock); core 0 renders the nodes
// of core 0 and does that work; cores 1 to n render only their own nodes.
// A track node reads one sub-block of its stream buffer per block, all n of
// a buffer (n = sub-blocks per buffer): its countdown runs n, ..., 2 (the
// switch to the other buffer), 1 (the buffer just left is asked for
// again). A run starts with the countdown at n and the first two
// sub-blocks rendered by the pre-roll's priming passes.
void ProcessAudioBlock(AudioChannelNode* first, AudioNodeSink sink, void* sinkData, WorkerNode* serviceWorker,
                       int32_t core);

