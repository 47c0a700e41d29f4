// Keeping the nodes aligned when a rack's latency changes during a run.
// The pre-roll aligned every node on the latency its rack had at the start;
// a plug-in that reports another latency later (from its own block, or
// through audioMasterIOChanged) puts its node off by the difference. The
// user-interface thread then gives every other track node a delay of its
// output, so that all of them are as late as the latest one again; the
// engine thread takes a new delay at the start of a node's block, without
// allocating or locking. A delay swap starts from silence.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct AudioChannelNode;

// A node's output delay: a ring of `frames` frames of the node's own sample
// form (`frameBytes` bytes each), filled by the engine thread.
struct AlignmentDelay {
  int32_t frames = 0;
  int32_t frameBytes = 0;
  size_t position = 0;  // byte offset of the oldest frame
  std::vector<uint8_t> ring;
};

// A node's share: the delay handed over and the one in use. The
// user-interface thread owns `held`, `inFlight` and `frames`; the engine
// thread owns `active`.
struct NodeAlignment {
  std::atomic<AlignmentDelay*> pending{nullptr};
  AlignmentDelay* active = nullptr;
  AlignmentDelay* held = nullptr;      // taken by the engine, maybe still in use
  AlignmentDelay* inFlight = nullptr;  // handed over, maybe not taken yet
  int32_t frames = 0;                  // the delay asked for last

  NodeAlignment() = default;
  NodeAlignment(const NodeAlignment&) = delete;
  NodeAlignment& operator=(const NodeAlignment&) = delete;
  ~NodeAlignment() { Release(); }
  // With the engine stopped: every delay is freed, none is in use.
  void Release();
};

// User-interface thread; fills gAudioEngine.PluginLatencyChanged. While the
// engine runs, every track node of the run compares its rack's latency now
// with the latency its pre-roll made up, and gets the delay that aligns it
// with the latest node. Nothing while the engine does not run: the next
// start reads the racks' latency again.
void RealignNodesForLatency(void* instance);
// Engine thread, once per block of a track node before its fader stage:
// takes a delay handed over and passes `block` (the node's pre-fader block,
// `frames` frames) through the delay in use. Returns the block to mix:
// `block` itself, or `spare` (a buffer of the node's that holds a block)
// when the delayed frames went there. `hasSignal` becomes true while the
// delay may still hold signal.
const void* DelayNodeBlock(AudioChannelNode* node, const void* block, void* spare, int32_t frames, bool* hasSignal);
