// The clock resolution (clocks per quarter note) that every tick of the song
// is counted in, the time base and note lengths derived from it, and the
// conversion of a whole song from one resolution to another.
#pragma once
#include <cstdint>

extern int32_t gDocClocksPerQuarter;   // the working resolution
extern int32_t gClocksPerWhole;        // resolution x 4
extern int32_t gClocksPerSixteenth;    // resolution / 4
extern int16_t gClocksPerSixteenthWord;
extern int16_t gClocksPerEighth;       // resolution / 2
extern int32_t gClocksPerTripletEighth;  // resolution / 3
extern int32_t gTicksPerMidiClock;     // resolution / 24 (MIDI beat clock)
extern int32_t gResolutionBefore;      // the old resolution during a conversion

// The last tick a song position may take (0x7FFFFFFF ends the lists).
constexpr int32_t kLastTick = 0x7FFFFFFE;
constexpr int32_t kDefaultClocksPerQuarter = 384;
// The finest resolution a document holds: sections keep it in 16 bits.
constexpr int32_t kLargestResolution = 0xFFFF;
constexpr int32_t kDefaultTempo = 1100;  // 110.0 BPM
// Note values against the quarter note.
constexpr int32_t kQuartersPerWhole = 4;
constexpr int32_t kSixteenthsPerQuarter = 4;

// When gConductorState has no clocks per beat, the default meter 4/4 at the
// working resolution (and gClocksPerQuarter) is set; a tempo outside
// 120..4500 becomes 1100. Returns the tempo before.
int32_t InitDefaultMeter();
// Derived globals, default meter, tempo tables and note lengths.
void InitTimeBase();

// A tick at resolution `from` at resolution `to`: MulDivRounded (t - 1, to,
// from) + 1; a result that is not below 0x7FFFFFFF as an unsigned number
// becomes 1. A resolution of 0 or less leaves the tick as it is.
int32_t RescaleTick(int32_t tick, int32_t from, int32_t to);

// The note lengths of the current clock resolution, in ticks, whole note
// first: whole, dotted half, whole triplet, half, dotted quarter, half
// triplet, quarter, dotted eighth, quarter triplet, eighth, dotted sixteenth,
// eighth triplet, sixteenth, dotted thirty-second, sixteenth triplet,
// thirty-second, thirty-second triplet, sixty-fourth. The editors step
// through them.
constexpr int32_t kNoteLengthCount = 18;
// Each length is its weight x clocks per whole note / 960.
extern const int16_t kNoteLengthWeights[kNoteLengthCount];
extern uint16_t gNoteLengths[kNoteLengthCount];

// Fills gNoteLengths for a whole note of clocksPerWhole ticks.
void FillNoteLengths(int32_t clocksPerWhole);
// The index (0..16) of the note length nearest to the length among the
// first seventeen, the shorter of two as near; 0 above the whole note, 17
// below the thirty-second triplet.
int32_t NearestNoteLengthIndex(int32_t length);
