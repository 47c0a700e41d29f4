/*
 * Names a chord by comparing pitch-class masks, in which bit n stands for the tone n semitones
 * above a root. NameChord folds the notes into one mask, turns it to each of the twelve possible
 * roots and looks for the chord type that contains it with the fewest extra tones.
 * BuildChordNameTable fixes the order in which types are tried, and that order settles ties. Named
 * then spells the root and adds the type's name.
 */
#include "generators/chord_names.h"

#include <algorithm>
#include <bitset>
#include <initializer_list>
#include <string_view>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/midi_bytes.h"

namespace {

constexpr int32_t kWholeTone = 2;
constexpr int32_t kMajorThirdSteps = 4;
constexpr int32_t kFifthSteps = 7;
constexpr int32_t kFewestTonesForTriadOrder = 3;
constexpr std::string_view kTriadName = "Triad";
constexpr uint16_t kRootOnlyMask = 1;

// Classes must lie in 0..11; {0, 4, 7} gives 1 + 16 + 128 = 0x91.
constexpr uint16_t MaskOfClasses(std::initializer_list<int32_t> classes) {
  uint16_t mask = 0;
  for (int32_t c : classes) mask = uint16_t(mask | (1u << c));
  return mask;
}
constexpr uint16_t kMajorTriadMask = MaskOfClasses({0, 4, 7});
constexpr uint16_t kDominantSeventhMask = MaskOfClasses({0, 4, 7, 10});
constexpr uint16_t kDominantNinthMask = MaskOfClasses({0, 2, 4, 7, 10});
constexpr uint16_t kMinorTriadMask = MaskOfClasses({0, 3, 7});
constexpr uint16_t kSixthMask = MaskOfClasses({0, 4, 7, 9});
// The roots, above the lowest note, at which those two decide at once.
constexpr int32_t kMinorTriadRootAbove = 9;
constexpr int32_t kSixthRootAbove = 3;


// The three common chords rank 0, 1 and 2; any other mask falls off the end of the list and ranks
// 3.
int32_t CommonChordRank(uint16_t mask) {
  const uint16_t first[] = {kMajorTriadMask, kDominantSeventhMask, kDominantNinthMask};
  const auto at = std::find(std::begin(first), std::end(first), mask);
  return int32_t(at - std::begin(first));
}

// After the count in table[0] the entries are steps from tone to tone, so 4 followed by 3 reaches
// the fifth at 7.
bool BuiltOnMajorTriad(const IntervalTable& table) {
  return table[0] >= 2 && table[1] == kMajorThirdSteps && table[1] + table[2] == kFifthSteps;
}

// The mask of pitch classes seen from `root` (classes taken modulo 12).
uint16_t MaskAbove(uint16_t mask, int32_t root) {
  // C E A over C is {0, 4, 9}; seen from root 9 it becomes {3, 7, 0}, the minor triad.
  uint16_t rotated = 0;
  for (int32_t c = 0; c < kSemitonesPerOctave; ++c) {
    if (mask & (1u << c)) rotated = uint16_t(rotated | (1u << PitchClassOf(c - root)));
  }
  return rotated;
}

RecognisedChord Named(int32_t rootClass, uint16_t mask, std::string_view typeName) {
  RecognisedChord chord;
  chord.rootClass = rootClass;
  chord.mask = mask;
  Str255 letter;
  chord.text = StringFromPascal(FormatNoteLetter(letter, int16_t(rootClass), kSpellByKey));
  if (typeName != kTriadName) chord.text += typeName;
  return chord;
}

}  // namespace

std::vector<ChordNameEntry> BuildChordNameTable() {
  int32_t count = 0;
  const NamedIntervalTable* types = BuiltInChordTables(&count);
  std::vector<ChordNameEntry> table;
  for (int32_t i = 0; i < count; ++i) table.push_back({ScaleMask(types[i].table), &types[i]});
  // The sort must be stable: types that compare equal keep their built-in order, which NameChord
  // relies on at a tie.
  std::stable_sort(table.begin(), table.end(), [](const ChordNameEntry& a, const ChordNameEntry& b) {
    const int32_t rankA = CommonChordRank(a.mask), rankB = CommonChordRank(b.mask);
    if (rankA != rankB) return rankA < rankB;
    const int32_t tonesA = a.type->table[0], tonesB = b.type->table[0];
    if (tonesA != tonesB) return tonesA < tonesB;
    if (tonesA < kFewestTonesForTriadOrder) return false;
    return BuiltOnMajorTriad(a.type->table) && !BuiltOnMajorTriad(b.type->table);
  });
  return table;
}

RecognisedChord NameChord(int32_t lowest, const std::vector<int32_t>& intervals) {
  uint16_t notes = kRootOnlyMask;
  // Octave doublings collapse: 4 and 16 set the same bit.
  for (int32_t interval : intervals) notes = uint16_t(notes | (1u << PitchClassOf(interval)));
  const int32_t lowestClass = PitchClassOf(lowest);
  const int32_t tones = int32_t(std::bitset<kSemitonesPerOctave>(notes).count());
  if (tones == 1) return Named(lowestClass, kRootOnlyMask, "");
  const std::vector<ChordNameEntry> table = BuildChordNameTable();
  // C with D above it is read as D7, whose seventh is the C. The lookup relies on the built-in
  // types including the dominant seventh.
  if (notes == MaskOfClasses({0, kWholeTone})) {
    const auto seventh = std::find_if(table.begin(), table.end(),
                                      [](const ChordNameEntry& e) { return e.mask == kDominantSeventhMask; });
    return Named(PitchClassOf(lowest + kWholeTone), kDominantSeventhMask, seventh->type->name);
  }
  const ChordNameEntry* best = nullptr;
  // Thirteen is above any possible cost, so the first type that fits is taken.
  int32_t bestRoot = 0, bestCost = kSemitonesPerOctave + 1;
  for (int32_t root = 0; root < kSemitonesPerOctave; ++root) {
    const uint16_t seen = MaskAbove(notes, root);
    for (const ChordNameEntry& entry : table) {
      // The type must hold every note played, so the cost below counts only tones it adds: C E
      // against the major triad costs 1.
      if ((entry.mask & seen) != seen) continue;
      const int32_t cost = int32_t(std::bitset<kSemitonesPerOctave>(entry.mask ^ seen).count());
      // Only the exact chord decides at once: A C E stays A minor rather
      // than a C sixth without its fifth.
      const bool decides = cost == 0 && ((entry.mask == kMinorTriadMask && root == kMinorTriadRootAbove) ||
                                         (entry.mask == kSixthMask && root == kSixthRootAbove));
      // The search goes on after a cost of 0 because a later root may still decide: for A C E G
      // over A, root 3 sees exactly the sixth chord, which wins over an exact fit found at root 0.
      if (decides) return Named(PitchClassOf(lowest + root), entry.mask, entry.type->name);
      // Strictly less, so the earlier root and type stay at a tie.
      if (cost < bestCost) {
        best = &entry;
        bestCost = cost;
        bestRoot = root;
      }
    }
  }
  if (best == nullptr) return Named(lowestClass, kRootOnlyMask, "");
  return Named(PitchClassOf(lowest + bestRoot), best->mask, best->type->name);
}
