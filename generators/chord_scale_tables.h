// The program's musical vocabulary: the built-in chord types and scales as
// interval tables, their look-ups by id and by name, the pitch-class mask
// of a table, the tonic of a key byte and the nearest octave of a pitch
// class. User-interface thread (the tables themselves are constant).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/key_signatures.h"
#include "model/scale_choosers.h"

// An interval table as a chooser holds it: byte 0 the number of steps n,
// bytes 1..n the steps in semitones from the root upwards (adding up to an
// octave), bytes 16..31 (chords) a non-zero flag per semitone offset 0..15
// marking an extension tone lifted into the next octave, and bytes 32..33
// the pitch-class mask, high byte first.
using IntervalTable = std::array<uint8_t, kChooserTableSize>;
constexpr int32_t kIntervalTableRecordBytes = 32;
constexpr int32_t kIntervalTableMaxSteps = 15;
constexpr int32_t kIntervalTableFlagsOffset = 16;
constexpr int32_t kIntervalTableFlagCount = 16;
constexpr int32_t kIntervalTableMaskOffset = kIntervalTableRecordBytes;

// Built-in table ids that callers name.
constexpr int32_t kChordTriad = 1;

// A built-in table with its id and menu name.
struct NamedIntervalTable {
  int32_t id;
  const char* name;
  IntervalTable table;
};

// The built-in chord types and scales, in id order (the scales' ids 18 to
// 21 do not exist).
const NamedIntervalTable* BuiltInChordTables(int32_t* count);
const NamedIntervalTable* BuiltInScaleTables(int32_t* count);

// The built-in table of an id, or null when there is none.
const NamedIntervalTable* FindChordTable(int32_t id);
const NamedIntervalTable* FindScaleTable(int32_t id);
// The built-in chord type of a name (exact, case counts: "m" and "M" would
// differ), or null.
const NamedIntervalTable* FindChordTableByName(std::string_view name);

// The table every failed look-up falls back to: twelve steps of one.
IntervalTable ChromaticScaleTable();

// The 16-bit mask of the pitch classes the table reaches from its root
// (bit 0 the root); offsets past the octave are taken modulo 12. A step
// count beyond the table's room is read as the room.
uint16_t ScaleMask(const IntervalTable& table);

// The first kRunScaleBytes-sized prefix of a scale table (count and steps)
// for the arpeggiator's runs; a scale id with no table gives the chromatic
// scale.
void LoadScaleIntervals(uint8_t scaleId, uint8_t* intervals);

// The scale tonic of the current key byte (gKeyByte); sets the spelling
// preference to the key's side and puts the current chooser's step cursor
// back on the tonic.
int16_t KeyFromKeySignature();

// The note of pitch class `pitchClassOrNote` (taken modulo 12) nearest to
// `reference`; at a distance of exactly six semitones the one outside the
// reference's octave wins.
int32_t NearestOctave(int32_t pitchClassOrNote, int32_t reference);
