// The tempo table behind every tick/time-code conversion: for each effective
// tempo 120..4500 (tenths of BPM) the time-code subframes per tick at the
// current clock resolution and frame rate, in 16.16 fixed point. With it a
// tempo segment turns into subframes by one multiplication. The table is
// (re)built by LoadTempoTables whenever the resolution or the time-code
// format changes; each rebuild bumps the generation so that cached tempo maps
// know they are stale. The effective tempo that indexes it is the stored
// tempo times the program's tempo scale gTempoScale / 2048, kept within the
// table's range.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t kTempoTableSize = 4381;  // tempos 120..4500
constexpr int32_t kTempoScaleUnity = 2048;
constexpr int32_t kMinTempo = 120;
constexpr int32_t kMaxTempo = 4500;

// 2048 = 1.0. Changed by the user-interface thread, read by the clock.
extern std::atomic<uint16_t> gTempoScale;

// Stores the tempo scale (2048 = 1.0) in gTempoScale and the current
// section. A scale of 0 would make every tempo 0 and is refused, as is one
// beyond the 16-bit field.
void SetTempoScale(int32_t scale);
// Sets the tempo scale as the Transport window's tempo control does, and
// has the window show the new tempo.
void ApplyTempoFromControl(int32_t scale);

// (tempo x factor + 1024) >> 11, with gTempoScale for a factor of 0, clamped
// to 120..4500.
int32_t ScaleTempo(int32_t tempo, int32_t factor);

extern int32_t gTempoTickTable[kTempoTableSize];
extern const double gFixedOne;    // 65536.0, the divisor of the table's entries
extern int32_t gClocksPerQuarter;  // the resolution the tempo conversions use

// The entry of an effective tempo; tempos below 120 read entry 0, tempos
// above 4500 the last entry.
int32_t TempoTableEntry(int32_t effectiveTempo);

// ticks x (600 / (effective tempo x gClocksPerQuarter)) / gSecondsPerSubframe,
// as a double; 0 ticks (or no time base yet) give 0.
double TicksToSubframesAtTempo(int32_t effectiveTempo, int32_t ticks);

// Seconds of one tick at an effective tempo (0 without a time base).
double SecondsPerTickAtTempo(int32_t effectiveTempo);

void NoteTempoTableChanged();
uint32_t TempoTableGeneration();
