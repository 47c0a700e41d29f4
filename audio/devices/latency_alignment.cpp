// Delays that keep the track nodes aligned after a rack's latency changed
// during a run. Only the user-interface thread allocates and frees them; it
// frees a delay only once the engine has provably let go of it (the engine
// took a newer one, or the engine stopped), so the engine never waits.
#include "audio/devices/latency_alignment.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/graph/block_processing.h"
#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "plugins/plugin_chain.h"

namespace {

// Hands a new delay to the engine. The delay handed over before is freed
// when the engine never took it; when it did, the one it replaced is.
void HandOver(NodeAlignment& alignment, AlignmentDelay* delay) {
  AlignmentDelay* untaken = alignment.pending.exchange(delay, std::memory_order_acq_rel);
  if (untaken != nullptr) {
    delete untaken;
  } else if (alignment.inFlight != nullptr) {
    delete alignment.held;
    alignment.held = alignment.inFlight;
  }
  alignment.inFlight = delay;
}

AlignmentDelay* NewDelay(const AudioChannelNode* node, int32_t frames) {
  auto* delay = new (std::nothrow) AlignmentDelay;
  if (delay == nullptr) return nullptr;
  delay->frames = frames;
  delay->frameBytes = ContainerBytes(node->sampleBits) * node->channels;
  delay->ring.assign(size_t(frames) * size_t(delay->frameBytes), 0);
  return delay;
}

// The track nodes of the run that a delay can align: not inputs (they play
// what arrives now, their latency never made up) and not a group head,
// whose block carries its members' too.
bool Alignable(const AudioChannelNode* node) {
  return node != nullptr && node->driver != nullptr && !IsBusOrOutputNode(node) && node->inputRecord == nullptr &&
         node->linkedNodes[0] == nullptr && node->channels > 0;
}

// How much later than at the start the node's rack delays its signal now.
int32_t LatencyDrift(const AudioChannelNode* node) {
  const int32_t now = node->rackChainHead != nullptr ? SumChainLatency(node->rackChainHead, false, false) : 0;
  return now - node->pluginLatency;
}

}  // namespace

void NodeAlignment::Release() {
  // Not taken, the delay handed over is the one pending; taken, it is the
  // one in use. Either way `held` is an older one.
  AlignmentDelay* untaken = pending.exchange(nullptr);
  delete (untaken != nullptr ? untaken : inFlight);
  delete held;
  active = held = inFlight = nullptr;
  frames = 0;
}

void RealignNodesForLatency(void*) {
  if (gEngineRunning.load() == 0) return;
  int32_t latest = 0;
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    if (Alignable(gTrackNodes[i])) latest = std::max(latest, LatencyDrift(gTrackNodes[i]));
  }
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (!Alignable(node)) continue;
    const int32_t frames = latest - LatencyDrift(node);
    if (frames == node->alignment.frames) continue;
    AlignmentDelay* delay = NewDelay(node, frames);
    if (delay == nullptr) continue;  // stays as it was; the next change tries again
    node->alignment.frames = frames;
    HandOver(node->alignment, delay);
  }
}

const void* DelayNodeBlock(AudioChannelNode* node, const void* block, void* spare, int32_t frames, bool* hasSignal) {
  NodeAlignment& alignment = node->alignment;
  if (AlignmentDelay* taken = alignment.pending.exchange(nullptr, std::memory_order_acq_rel)) {
    alignment.active = taken;
  }
  AlignmentDelay* delay = alignment.active;
  if (delay == nullptr || delay->frames <= 0 || spare == nullptr || frames <= 0) return block;
  const int32_t frameBytes = ContainerBytes(node->sampleBits) * node->channels;
  if (frameBytes != delay->frameBytes) return block;
  auto* out = static_cast<uint8_t*>(spare);
  const size_t bytes = size_t(frames) * size_t(frameBytes);
  if (!*hasSignal) std::memset(out, 0, bytes);
  else if (block != spare) std::memcpy(out, block, bytes);
  // Each byte trades places with the one the ring took `frames` frames
  // ago: the block comes out delayed and its last frames wait in the ring.
  const size_t size = delay->ring.size();
  for (size_t done = 0; done < bytes;) {
    const size_t run = std::min(bytes - done, size - delay->position);
    std::swap_ranges(out + done, out + done + run, delay->ring.data() + delay->position);
    done += run;
    delay->position = (delay->position + run) % size;
  }
  *hasSignal = true;
  return out;
}
