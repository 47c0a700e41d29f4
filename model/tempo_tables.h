// The two per-tempo tables that make every tempo lookup of the clock free:
// for each effective tempo 120..4500 (tenths of BPM) the time-code subframes
// per tick (gTempoTickTable, 16.16, the tempo map's table) and the length of
// a tick in microseconds. In memory a tick length keeps its whole
// microseconds in 32 bits: at 24 or 48 clocks per quarter a slow tick lasts
// more than 65,535 us. Both tables are cached as resources of the preferences
// file ('KSTT' and 'TDAT'); a cached table is used only when it has its exact
// size and no zero entry, otherwise it is computed again.
#pragma once
#include <cstdint>

#include "model/tempo_table.h"
#include "platform/types.h"

constexpr ResType kSubframeTableType = 0x4B535454;  // 'KSTT'
constexpr ResType kTickLengthTableType = 0x54444154;  // 'TDAT'
constexpr int32_t kTempoTableBytes = kTempoTableSize * 4;  // 17,524

struct TickLength {
  uint32_t micros;    // whole microseconds, at least 1
  uint16_t fraction;  // 1/65536 microseconds
};

extern TickLength gTickLengthTable[kTempoTableSize];

// The entry of an effective tempo (clamped to 120..4500).
TickLength TickLengthAtTempo(int32_t effectiveTempo);

// Resource ids of the cached tables for the current resolution and format.
int16_t SubframeTableId();
int16_t TickLengthTableId();

// Rebuilds both tables for gClocksPerQuarter and gSmpteFormat (and the
// seconds per subframe of the format): from the preferences file when its
// cached tables are sound, else computed and, with the preferences file
// open, cached there. Called whenever the format or the resolution changes.
void LoadTempoTables();
