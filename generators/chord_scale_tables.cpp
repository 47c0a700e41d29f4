/*
 * Builds the chord and scale tables from short step lists the first time they are needed, then
 * answers every look-up from those two constant lists. Each table is completed with a pitch-class
 * mask computed from its own steps, so tables can be compared by the tones they contain. Look-ups
 * by id or name give null on a miss, while loading a scale for the runs falls back to the
 * chromatic one. The remaining functions turn the current key byte into a tonic, changing shared
 * scale and spelling state on the way, and place a pitch class near a given note.
 */
#include "generators/chord_scale_tables.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "model/midi_bytes.h"

namespace {

constexpr int32_t kMaskBits = 16;

// Nothing is range-checked here: a list may hold at most 15 steps, and flagged offsets must stay
// below 16, or they would overwrite the bytes that follow.
IntervalTable MakeTable(std::initializer_list<uint8_t> steps, std::initializer_list<uint8_t> flaggedOffsets = {}) {
  IntervalTable table{};
  table[0] = uint8_t(steps.size());
  std::copy(steps.begin(), steps.end(), table.begin() + 1);
  for (uint8_t offset : flaggedOffsets) table[size_t(kIntervalTableFlagsOffset + offset)] = 1;
  // The mask is taken from the steps alone, so a flagged extension still counts as a chord tone in
  // it.
  const uint16_t mask = ScaleMask(table);
  table[kIntervalTableMaskOffset] = uint8_t(mask >> 8);
  table[kIntervalTableMaskOffset + 1] = uint8_t(mask);
  return table;
}

const std::vector<NamedIntervalTable>& ChordTables() {
  // Built once and never changed afterwards, so pointers to entries stay valid and callers must
  // not free them.
  static const std::vector<NamedIntervalTable> tables{
      {kChordTriad, "Triad", MakeTable({4, 3, 5})},
      {2, "7", MakeTable({4, 3, 3, 2})},
      {3, "Sus7", MakeTable({5, 2, 3, 2})},
      {4, "6", MakeTable({4, 3, 2, 3})},
      {5, "m7", MakeTable({3, 4, 3, 2})},
      {6, "maj7", MakeTable({4, 3, 4, 1})},
      {7, "Dim7", MakeTable({3, 3, 3, 3})},
      {8, "m", MakeTable({3, 4, 5})},
      {9, "69", MakeTable({2, 2, 3, 2, 3})},
      {10, "m7b5", MakeTable({3, 3, 4, 2})},
      {11, "13th", MakeTable({4, 3, 2, 1, 2}, {4, 7, 9})},
      {12, "9", MakeTable({2, 2, 3, 3, 2}, {2})},
      {13, "7-9", MakeTable({1, 3, 3, 3, 2}, {1})},
      {14, "+", MakeTable({4, 4, 4})},
      {15, "+9", MakeTable({3, 1, 3, 3, 2}, {3})},
      {16, "m9", MakeTable({2, 1, 4, 3, 2}, {2})},
      {17, "add9", MakeTable({2, 2, 3, 5}, {2})},
      {18, "mSus", MakeTable({3, 2, 2, 3, 2})},
      {19, "5", MakeTable({7, 5})},
      {20, "Sus4", MakeTable({5, 2, 5})},
      {21, "m6", MakeTable({3, 4, 2, 3})},
      {22, "7+5+9", MakeTable({3, 1, 4, 2, 2}, {3, 8})},
      {23, "mMaj7", MakeTable({3, 4, 4, 1})},
  };
  return tables;
}

const std::vector<NamedIntervalTable>& ScaleTables() {
  static const std::vector<NamedIntervalTable> tables{
      {1, "Major", MakeTable({2, 2, 1, 2, 2, 2, 1})},
      {2, "Minor", MakeTable({2, 1, 2, 2, 1, 2, 2})},
      {kScaleChromatic, "Chromatic", ChromaticScaleTable()},
      {4, "Melodic Minor", MakeTable({2, 1, 2, 2, 2, 2, 1})},
      {5, "Pentatonic", MakeTable({3, 2, 2, 3, 2})},
      {6, "Major Pentatonic", MakeTable({2, 2, 3, 2, 3})},
      {7, "Dorian", MakeTable({2, 1, 2, 2, 2, 1, 2})},
      {8, "Phrygian", MakeTable({1, 2, 2, 2, 1, 2, 2})},
      {9, "Whole Tone", MakeTable({2, 2, 2, 2, 2, 2})},
      {10, "Major Blues", MakeTable({2, 1, 1, 3, 2, 3})},
      {11, "Lydian", MakeTable({2, 2, 2, 1, 2, 2, 1})},
      {12, "Blues", MakeTable({3, 2, 1, 1, 3, 2})},
      {13, "Bhairavi", MakeTable({1, 3, 1, 2, 1, 3, 1})},
      {14, "Symmetrical Diminished", MakeTable({2, 1, 2, 1, 2, 1, 2, 1})},
      {15, "Mixolydian", MakeTable({2, 2, 1, 2, 2, 1, 2})},
      {16, "Locrian", MakeTable({1, 2, 2, 1, 2, 2, 2})},
      {17, "Harmonic Minor", MakeTable({2, 1, 2, 2, 1, 3, 1})},
      {22, "Lydian Flat 7", MakeTable({2, 2, 2, 1, 2, 1, 2})},
      {23, "Altered Dominant", MakeTable({1, 2, 1, 2, 2, 2, 2})},
      {24, "7 Chord", MakeTable({4, 3, 3, 2})},
      {25, "Major Chord", MakeTable({4, 3, 5})},
      {26, "Minor Chord", MakeTable({3, 4, 5})},
      {27, "Minor 7 Chord", MakeTable({3, 4, 3, 2})},
  };
  return tables;
}

// Searches by id because position does not give it: the scale with id 22 sits at index 17.
const NamedIntervalTable* FindById(const std::vector<NamedIntervalTable>& tables, int32_t id) {
  for (const NamedIntervalTable& entry : tables) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

const NamedIntervalTable* BuiltInChordTables(int32_t* count) {
  *count = int32_t(ChordTables().size());
  return ChordTables().data();
}

const NamedIntervalTable* BuiltInScaleTables(int32_t* count) {
  *count = int32_t(ScaleTables().size());
  return ScaleTables().data();
}

const NamedIntervalTable* FindChordTable(int32_t id) { return FindById(ChordTables(), id); }
const NamedIntervalTable* FindScaleTable(int32_t id) { return FindById(ScaleTables(), id); }

// An empty name finds nothing, since the triad is stored as "Triad"; a bare root has to be handled
// by the caller.
const NamedIntervalTable* FindChordTableByName(std::string_view name) {
  for (const NamedIntervalTable& entry : ChordTables()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

IntervalTable ChromaticScaleTable() {
  return MakeTable({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
}

uint16_t ScaleMask(const IntervalTable& table) {
  // The limit keeps a damaged count from reading the flag bytes as steps.
  const int32_t steps = std::min<int32_t>(table[0], kIntervalTableMaxSteps);
  // The root's bit is set beforehand, so a table without steps gives 1. Steps 4, 3, 5 reach 4, 7
  // and 0, giving 0x91.
  uint16_t mask = 1;
  int32_t offset = 0;
  for (int32_t i = 1; i <= steps; ++i) {
    offset = PitchClassOf(offset + table[size_t(i)]);
    mask = uint16_t(mask | (1u << offset));
  }
  static_assert(kSemitonesPerOctave <= kMaskBits, "a pitch class fits the mask");
  return mask;
}

void LoadScaleIntervals(uint8_t scaleId, uint8_t* intervals) {
  const NamedIntervalTable* entry = FindScaleTable(scaleId);
  const IntervalTable table = entry != nullptr ? entry->table : ChromaticScaleTable();
  // The destination needs room for kRunScaleBytes bytes, whatever the scale's step count.
  std::memcpy(intervals, table.data(), kRunScaleBytes);
}

int16_t KeyFromKeySignature() {
  gCurrentScale->stepCursor = 0;
  gSpellingPreference = (gKeyByte & kKeyFlatSide) ? kPreferFlats : kPreferSharps;
  return int16_t(ScaleTonicOfSignature(gKeyByte));
}

int32_t NearestOctave(int32_t pitchClassOrNote, int32_t reference) {
  constexpr int32_t kHalfOctave = kSemitonesPerOctave / 2;
  int32_t note = (reference / kSemitonesPerOctave) * kSemitonesPerOctave + PitchClassOf(pitchClassOrNote);
  // Measured once, before either correction: pitch class 6 near 60 starts at 66 and moves to 54,
  // and a fresh measurement of -6 would send it back up. The result is not limited to the MIDI
  // range: class 11 near 0 gives -1.
  const int32_t distance = note - reference;
  if (distance >= kHalfOctave) note -= kSemitonesPerOctave;
  if (distance <= -kHalfOctave) note += kSemitonesPerOctave;
  return note;
}
