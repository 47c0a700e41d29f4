// Play procedures: what must happen when a transport phase ends is a routine
// pushed on a small stack and polled once per service pass on the
// user-interface thread until it sees the end of its phase and pops itself.
// The stack has a sentinel slot that is always empty below 7 procedure
// slots; an empty stack's top is the sentinel, so running "the top" of an
// empty stack does nothing.
#pragma once
#include <cstdint>

#include "platform/types.h"

using PlayProcedure = void (*)();

constexpr int32_t kPlayProcedureSlots = 7;

struct PlayProcedureStack {
  PlayProcedure slots[1 + kPlayProcedureSlots];  // slot 0: the sentinel
  int32_t next;                                  // index of the next free slot, 1 when empty
};
extern PlayProcedureStack gPlayProcedures;
// The procedure being run, or null: the re-entry guard.
extern PlayProcedure gRunningPlayProcedure;

// Stores the routine above the top; a full stack shows message 125, stops
// the transport and stores nothing. Returns 0 or 125.
OSErr PushPlayProcedure(PlayProcedure procedure);
// Drops the top; an empty stack shows message 126, stops the transport and
// is reset to empty.
void PopPlayProcedure();
// The top procedure (null for an empty stack) and the number stored.
PlayProcedure TopPlayProcedure();
int32_t PlayProcedureCount();
// Runs the top procedure once; with drawMeters, draws the track activity
// meters after it. 1 when the caller is inside that very procedure (nothing
// was run), else 0.
int32_t RunPlayProcedure(bool drawMeters);
// Runs procedures until the stack is empty, stopping MIDI playback between
// steps while it still runs.
void RunPlayProcedures();
