// What surrounds the per-block walk of a node list: relocating the playing
// track nodes after a jump, and the audio side's clock. ProcessAudioBlock
// itself and the engine state flags are declared with the graph
// (audio/engine_graph.h), where the workers reach them.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioChannelNode;

// 0 none; 1 a relocation of every region node was requested; 2 the engine
// waits for the nodes to leave their current fill range.
constexpr int32_t kRestartNone = 0;
constexpr int32_t kRestartRequested = 1;
constexpr int32_t kRestartLeavingFill = 2;
extern std::atomic<int32_t> gRestartPending;
// One bit per core index (bit 0 = core 0) whose nodes still have to
// relocate; each core takes its own bit with an atomic test-and-clear, so
// exactly one call relocates the nodes of a core.
extern std::atomic<uint32_t> gRestartCores;

// The audio side's clock in ticks, advanced once per block of the clock
// node, and the ticks one block lasts (set by the MIDI side).
extern std::atomic<double> gAudioClockTicks;
extern std::atomic<double> gAudioBlockTicks;

// A bus or output node: it mixes what was routed into it instead of
// reading a stream.
bool IsBusOrOutputNode(const AudioChannelNode* node);

// User-interface thread, when playback jumps: marks every unfinished track
// node for relocation and keeps the user interface alive until the engine
// took the request, playback stopped or playback was asked to start again.
void RequestTrackNodeRestart();
// Only for the clock node's list while the track activity display is fed
// and a play chain exists: the audio clock becomes `clock` + one block.
void AdvanceAudioClock(AudioChannelNode* first, double clock);
