// Chord progressions written into the song as chord-symbol markers: drawn
// from a rule set, or taken from the progressions stored in the
// preferences file. User-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// One chord of a progression as the stored records keep it (18 bytes, big
// endian in the file): the root as a pitch class above the key's tonic,
// the chord type's name (length-prefixed, "" the triad), and its length in
// bars.
constexpr int32_t kProgressionEntryBytes = 18;
constexpr int32_t kProgressionNameOffset = 4;
constexpr int32_t kProgressionBarsOffset = 12;
constexpr int32_t kProgressionNameRoom = kProgressionBarsOffset - kProgressionNameOffset - 1;
struct ProgressionEntry {
  int32_t root = 0;
  char name[kProgressionNameRoom + 1] = {};  // NUL-terminated here
  float bars = 0;
};
// The stored progressions' resource type: 'KSG' and the byte 0xA8.
constexpr ResType kProgressionResourceType = 0x4B5347A8;

// The entries of a stored record (its size / 18 of them); false when the
// record is damaged (a name longer than its room).
bool ReadProgressionRecord(const uint8_t* bytes, size_t size, std::vector<ProgressionEntry>* entries);

// Writes the progression as chord-symbol markers (full form, kind 1) from
// start: each chord's root spelled in the key byte, its chord word from
// its name; the time moves on by the length in bars times the clocks per
// bar in force (a whole note when there are none). With end > start the
// list repeats until end and the selection becomes start..end; else it is
// written once and the selection becomes its span. An entry that would
// not move the time on is left out; kErrParam when every entry is, with
// nothing written. Runs inside the caller's undo step.
OSErr WriteProgressionMarkers(const std::vector<ProgressionEntry>& entries, uint8_t keyByte, int32_t start,
                              int32_t end);

// The name of a chord type drawn from the preferences file's chord tables
// (the program's own while no preferences file is open); the triad's is
// empty, its symbol being the bare root.
std::string RandomChordNameOfTable();

// Draws a progression of at least `bars` bars from the rule set and writes
// it over the selection (WriteProgressionMarkers in the key at its start).
OSErr RandomChordProgression(float bars);
