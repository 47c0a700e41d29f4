// The loop snapshot: the engine position taken when playback starts, to
// which a cycle jumps back. Header: bar, clocks per beat, beat, beats per
// bar, clock in beat, sync step count, tempo word, the two MIDI clock
// countdowns, the start tick, subframe accumulator, running time, elapsed
// time, conductor tick, master volume, the chain's first section and its
// conductor position; then per section its base tick and next section, per
// track 24 bytes (play tick, next-event position, loop segment, repeat
// count, segment count, end tick). The block is allocated by the playback
// start with the size counted there and freed at its end.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

extern Handle gLoopSnapshot;  // 0: no snapshot, no cycling

// Clears the cycle flags and pass count and writes the snapshot of the chain
// that starts at `first` at the start tick; clears bits 2 and 3 of every
// track's play flags.
void TakeLoopSnapshot(Section* first, int32_t startTick);
// Returns every section and track of the chain to the snapshot; re-positions
// the audio engine when it asked for it; counts the pass and calls the cycle
// hook.
void RestoreLoopSnapshot();
// The end of play: a cycle jumps back to the snapshot, otherwise playback
// stops. True when the tick must run again from its start (at the loop
// start).
bool RunEndOfPlay();
