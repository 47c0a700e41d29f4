// What the workers reach of the mixing graph, the block processing, the
// engine position and the driver record.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct AudioDriverOps;
struct WorkerNode;

// The node whose blocks move the engine position.
extern AudioChannelNode* gClockNode;
// Frames rendered since the engine started (moved backwards by a node that
// plays backwards).
extern std::atomic<int64_t> gPositionOffset64;
void AdvancePositionOffset(AudioChannelNode* node, int32_t frames);

// Engine state flags; while the stopping bit is set drivers neither
// dispatch nor wait for blocks.
constexpr uint8_t kEngineStopping = 0x02;
extern std::atomic<uint8_t> gEngineStateFlags;

using AudioNodeSink = void (*)(AudioChannelNode* node, void* sinkData);
// One block of the node list; the nodes' buffer services are posted to the
// service worker (run at once when it is null).
void ProcessAudioBlock(AudioChannelNode* first, AudioNodeSink sink, void* sinkData, WorkerNode* serviceWorker,
                       int32_t core);

// The driver's block length (its GetBlockFrames operation).
int32_t DriverBlockFrames(AudioDriverOps* driver);

