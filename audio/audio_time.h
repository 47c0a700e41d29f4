// The engine's block arithmetic and its cached tick positions.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/position_record.h"

struct BlockCount {
  int64_t blocks;
  int64_t remainder;
};
// Blocks needed for |frames| (rounded up), and (|frames| + block - 1) mod
// block as the remainder; nothing for 0 frames or a block length of 0 or less.
BlockCount BlocksForFrames(int64_t frames, int32_t blockFrames);

// A tick with its frame position and the rate of that position (0 or less:
// not yet computed); the same record as the transport's locators.
using TickSamplePosition = PositionRecord;
// The frame position of the tick at the rate, kept in the cache: with the
// loop flag the tick is first folded into the loop (a loop of 0 or 1 tick
// puts it to 1); an uncomputed cache takes the position of the tick through
// the tempo map of EngineTempoSection, one at another rate is rescaled, one at
// this rate is returned as it stands.
int64_t TicksToSamples(int32_t tick, TickSamplePosition* cached, bool loop, int32_t loopTicks, float rate);

struct AudioChannelNode;
struct Section;

// The section whose tempo map turns the engine's ticks into frames and
// back: the run's while the engine runs (its ticks are the run's, also for
// the nodes of tracks inside its subsections, set up or restarted while a
// subsection is current), else the current section.
const Section* EngineTempoSection();

// The value of gPositionOffset64 at which audible output begins: the
// drivers set it when they prepare (their latency offset); a re-sync of the
// audio position by the MIDI side puts the offset back to it.
extern std::atomic<int64_t> gPrerollEndPosition;

// The device's clock that the MIDI clock follows in audio sync
// (gAudioClock): a driver starts it as it hands over the run's first
// audible block, which begins at the run's frame `firstFrame` (its latency
// offset) and carries `songFrames` of the song, and advances it by the
// song's frames in every block it hands over after that; a new run stops
// it until then. The drivers' callback threads only.
void StartDeviceClock(int64_t firstFrame, int64_t songFrames, float rate);
void AdvanceDeviceClock(int64_t songFrames);
void StopDeviceClock();

// The node's position in its material: its start + gPositionOffset64, or 0
// while that is still negative (the drivers' latency lead).
int64_t ChannelPositionWithOffset(const AudioChannelNode* node);
// The buffer half into which a block shifted by the node's plug-in latency
// falls: ((L + frames + B - 1) / B) mod 2 with B the node's block frames
// (0 when B is 0).
int32_t LatencyHalf(const AudioChannelNode* node, int64_t frames);
