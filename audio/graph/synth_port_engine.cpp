/*
 * Ties soft-synth ports to the nodes that play them and keeps each node's place in the tempo map.
 * Binding hands a node's event ring to the port and starts the node's clock; unbinding takes the
 * ring back. Moves of the song reach the clock either directly through RelocateSynthEvents or as a
 * tick that SetNodeReWirePositions leaves for the next block. FillEngineBlockContext collects that
 * tick first, then publishes position and tempo for the plug-ins.
 */
#include "audio/graph/synth_port_engine.h"

#include "audio/audio_time.h"
#include "audio/graph/block_events.h"
#include "audio/graph/channel_node.h"
#include "model/tempo_samples.h"
#include "model/tempo_table.h"
#include "plugins/synth_ports.h"

std::atomic<double> gSecondsPerTick{0.0};
std::atomic<int32_t> gEngineTempo{0};

namespace {

void StartNodeBlockClock(AudioChannelNode* node, SynthNodeEvents* ev) {
  const Section* section = EngineTempoSection();
  if (section == nullptr) return;
  // The node starts where its stream starts.
  ConductorState state{};
  const int64_t start = node->startPosition;
  // Ticks count from 1 here: a start at sample 0, or a node without a rate, begins at tick 1 with
  // no conversion.
  const int32_t tick = start > 0 && node->rate > 0.0 ? SamplesToClocks(&state, section, start, float(node->rate)) : 1;
  StartSynthBlockClock(ev, section, tick);
}

}  // namespace

void BindNodeToSynthPort(AudioChannelNode* node, PluginInstance* chain) {
  SynthNodeEvents* ev = node->synthEvents;
  if (ev == nullptr) return;
  SynthPort* port = FindSynthPortByInstance(chain);
  if (port == nullptr) return;
  // The port now points into the node's events, so UnbindNodeFromSynthPort has to run before they
  // are freed.
  SetSynthPortRing(port, &ev->ring);
  ev->portNumber = int32_t(port->number);
  ev->metronome = port->number == uint32_t(kMetronomeSynthPort) ? 1 : 0;
  StartNodeBlockClock(node, ev);
}

void StartReWireBlockClock(AudioChannelNode* node) {
  SynthNodeEvents* ev = node->synthEvents;
  if (ev == nullptr) return;
  ev->portNumber = -1;
  ev->metronome = 0;
  StartNodeBlockClock(node, ev);
}

void RelocateSynthEvents(AudioChannelNode* node) {
  SynthNodeEvents* ev = node->synthEvents;
  if (ev == nullptr) return;
  // Set before the section is tested, so the reset is asked for even when the clock has no section
  // to move in.
  ev->reset.store(1, std::memory_order_release);
  const Section* section = ev->clock.section;
  if (section == nullptr || node->rate <= 0.0) return;
  ConductorState state{};
  const int64_t at = node->playPosition;
  StartSynthBlockClock(ev, section, at > 0 ? SamplesToClocks(&state, section, at, float(node->rate)) : 1);
}

// Returns 0 so that the walk reaches the remaining nodes. A second tick stored before the next
// block replaces the first.
int32_t SetNodeReWirePositions(AudioChannelNode* node, void* tick) {
  if (node->synthEvents != nullptr) {
    node->synthEvents->relocateTick.store(*static_cast<const int32_t*>(tick), std::memory_order_release);
  }
  return 0;
}

void UnbindNodeFromSynthPort(AudioChannelNode* node) {
  if (node->synthEvents == nullptr) return;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    // Matches by the ring's address, so a port that has since been given another node's ring keeps
    // it.
    if (port->ring == &node->synthEvents->ring) SetSynthPortRing(port, nullptr);
  }
}

// A nonzero result from the routine ends the whole walk, bus nodes included.
void ForEachAudioChannelNode(AudioNodeFn routine, void* data) {
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    if (gTrackNodes[i] != nullptr && routine(gTrackNodes[i], data) != 0) return;
  }
  for (AudioChannelNode* node : gChannelNodes) {
    if (node != nullptr && routine(node, data) != 0) return;
  }
}

void SetAudioTickDuration(int32_t tempo) {
  if (tempo <= 0 || gClocksPerQuarter <= 0) return;
  // The 600 is 60 seconds times the ten tenths of a BPM: 480 clocks per quarter at 1200 (120 BPM)
  // give 600 / 576000, about 0.00104 s, or half a second per quarter.
  gSecondsPerTick.store(600.0 / (double(gClocksPerQuarter) * tempo), std::memory_order_relaxed);
  gEngineTempo.store(tempo, std::memory_order_relaxed);
}

void FillEngineBlockContext(AudioChannelNode* node) {
  EngineBlockContext& b = node->blockContext;
  // A move asked for while the song was stopped: this block's position, its
  // events and its clicks all start from the new tick.
  if (SynthNodeEvents* ev = node->synthEvents; ev != nullptr) {
    // The exchange reads and clears in one step, so a request moves the clock once and a later one
    // waits for the next block. 0 means no request.
    const int32_t tick = ev->relocateTick.exchange(0, std::memory_order_acq_rel);
    if (tick > 0 && ev->clock.section != nullptr) {
      StartSynthBlockClock(ev, ev->clock.section, tick);
      ev->reset.store(1, std::memory_order_release);
    }
  }
  b.samplePosition = ChannelPositionWithOffset(node);
  b.latencyOffset = node->pluginLatency;
  b.sampleRate = node->rate;
  b.earlyTempo = gEngineTempo.load(std::memory_order_relaxed);
  // Read after the move above, so the block already carries the new tick. A node without a running
  // clock takes the song-wide values instead.
  if (const SynthNodeEvents* ev = node->synthEvents; ev != nullptr && ev->clock.section != nullptr) {
    b.blockStartTick = ev->clock.tick;
    b.secondsPerTick = ev->clock.secondsPerTick;
    b.tempo = ev->clock.tempo;
  } else {
    b.secondsPerTick = gSecondsPerTick.load(std::memory_order_relaxed);
    b.tempo = b.earlyTempo;
  }
}

void WireSynthPortEngine() {
  gPluginHost.ForEachAudioChannelNode = ForEachAudioChannelNode;
  gPluginHost.SetAudioTickDuration = SetAudioTickDuration;
}
