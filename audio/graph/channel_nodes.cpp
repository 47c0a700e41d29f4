// The node tables and the engine's run state. Nodes are allocated once and
// kept between runs, so a restart reuses their memory.
#include "audio/graph/channel_node.h"

#include <new>

#include "audio/graph/engine_graph.h"

// Shared node pointers and run state, with one function that resets a node in place and one that
// gives a node and its linked nodes the same play flags.
AudioChannelNode* gTrackNodes[kTrackNodeLimit] = {};
int32_t gTrackNodeCount = 0;
int32_t gTrackNodeLimit = kTrackNodeLimit;
AudioChannelNode* gChannelNodes[kChannelNodeCount] = {};

std::atomic<AudioChannelNode*> gClockNode{nullptr};
std::atomic<uint8_t> gEngineRunning{0};
std::atomic<int32_t> gEngineMode{0};
double gEngineStartTick = 0.0;
double gMsPerFrame = 0.0;
std::atomic<uint8_t> gTrackActivityOn{0};
std::atomic<int32_t> gBlockTicks{0};

void ClearChannelNode(AudioChannelNode* node) {
  node->~AudioChannelNode();
  // Rebuilding in the same storage keeps the node's address, so pointers to it still lead to the
  // node.
  new (node) AudioChannelNode{};
}

void StoreNodePlayFlags(AudioChannelNode* node, uint8_t flags) {
  const auto store = [flags](AudioChannelNode* member) {
    uint32_t old = StageFlagsOf(member);
    // A failed exchange reloads old, so a track flag changed meanwhile survives; every other bit
    // comes from flags.
    while (!__atomic_compare_exchange_n(&member->stageFlags, &old, (old & kStageTrackFlag) | (flags & ~kStageTrackFlag),
                                        false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
  };
  store(node);
  for (AudioChannelNode* member : node->linkedNodes) {
    // The first null ends the list: entries after a gap are not reached.
    if (member == nullptr) break;
    store(member);
  }
}
