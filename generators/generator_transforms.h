// The generator's note transforms: algorithms that rework the notes already
// in a part (splits, quantizing, durations, deletions and shifts) rather
// than writing new rhythms. Each touches only the accepted notes of the
// selection and says whether it changed something. User-interface thread.
#pragma once
#include <cstdint>

// Table entries.
bool SplitAndQuantize();
bool SplitHalves();
bool SplitTwoThirds();
bool RandomQuantize();
bool RandomDuration();
bool DeleteRandomNotes();
bool DeleteRandomSixteenths();
bool ShiftRandomNotes();

// interval 0: each note split into halves (the second half the rest of an
// odd length); 1: into two thirds and one third; 2 or more: repeated every
// `interval` clocks (then `alternate`) while inside the note. The new
// notes' lengths and velocities vary by one draw per run; the random
// sequence is left where it was.
bool SplitNotes(int32_t interval, int32_t alternate);
constexpr int32_t kSplitHalves = 0;
constexpr int32_t kSplitTwoThirds = 1;

// mode 0 deletes a third of the notes, 1 the notes near up to four
// sixteenth positions of the bar, 2 shifts a third of them.
bool EditRandomNotes(int32_t mode);
constexpr int32_t kEditDelete = 0;
constexpr int32_t kEditDeleteSixteenths = 1;
constexpr int32_t kEditShift = 2;

// Chords (notes within the chord gap, up to eight) trilled between their
// lower and upper halves, or strummed.
bool TrillChords();
bool FlamChords();
// Strums the chords over `spread` clocks, lowest note first: kinds 2 and 4
// go up or down by where the chord lies in its beat, the others alternate
// (the first chord down); kinds 3 and 4 also swell or fade the velocities.
// With useChance a chord is strummed only as often as the slots per part
// allow. True when a chord was strummed.
bool StrumChords(int32_t kind, int32_t spread, bool useChance);
constexpr int32_t kMostChordNotes = 8;
