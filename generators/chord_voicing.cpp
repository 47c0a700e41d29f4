#include "generators/chord_voicing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "core/arithmetic.h"
#include "core/key_signatures.h"
#include "core/note_names.h"
#include "generators/chord_scale_tables.h"
#include "model/midi_bytes.h"
#include "model/scale_choosers.h"

int16_t gChordVoices = kVoicesAllTones;
int16_t gChordVoicing = kVoicingAsBuilt;
ChordNotes gPreviousVoicing;

namespace {
constexpr int32_t kHighestPitch = 127;

constexpr std::array<int32_t, 8> kOctaveShifts{-24, -12, -12, 0, 0, 12, 12, 24};
// Repeated shifts that still leave two notes alike give up: a chord of
// many notes of one class near the ends of the range may have no way to
// make them all differ.
constexpr int32_t kMostReshifts = 64;
// The highest note voice leading places.
constexpr int32_t kHighestLedNote = 112;
// How much a voice prefers a tone, by its pitch class above the chord's
// lowest class (the root and fifth least, the sevenths most); a class once
// chosen is marked down so that the voices spread over the chord.
constexpr std::array<int32_t, kSemitonesPerOctave> kClassWeights{0, 1, 3, 3, 3, 3, 3, 0, 3, 3, 4, 2};
constexpr int32_t kChosenClassWeight = -2;


std::vector<int32_t> SortedNotes(const ChordNotes& chord) {
  std::vector<int32_t> notes(chord.notes, chord.notes + std::min<int32_t>(chord.count, kChordRecordNotes));
  std::sort(notes.begin(), notes.end());
  return notes;
}

// Every pitch of the chord's classes from the lowest note's class up to
// kHighestLedNote, ascending.
std::vector<int32_t> LeadingCandidates(const std::vector<int32_t>& notes) {
  uint16_t classes = 0;
  for (int32_t note : notes) classes = uint16_t(classes | (1u << PitchClassOf(note)));
  std::vector<int32_t> candidates;
  for (int32_t pitch = PitchClassOf(notes.front()); pitch <= kHighestLedNote; ++pitch) {
    if (classes & (1u << PitchClassOf(pitch))) candidates.push_back(pitch);
  }
  return candidates;
}

// Voice leading: each voice from the top goes to the chord tone nearest the
// same voice of the previous voicing (voices it did not have aim at its
// average), favoured by class weights; ties follow the drift so far. As
// many voices are led as the chord keeps, and no two take the same note.
std::vector<int32_t> LeadVoices(const std::vector<int32_t>& notes, int32_t voices) {
  const std::vector<int32_t> candidates = LeadingCandidates(notes);
  std::vector<int32_t> previous = gPreviousVoicing.count > 0 ? SortedNotes(gPreviousVoicing) : notes;
  std::reverse(previous.begin(), previous.end());  // from the top
  int32_t sum = 0;
  for (int32_t note : previous) sum += note;
  const int32_t average = sum / int32_t(previous.size());
  std::array<int32_t, kSemitonesPerOctave> weights = kClassWeights;
  const int32_t lowestClass = PitchClassOf(notes.front());
  auto weightOf = [&](int32_t pitch) -> int32_t& { return weights[size_t(PitchClassOf(pitch - lowestClass))]; };
  std::vector<int32_t> voiced;
  int32_t drift = 0;
  for (size_t voice = 0; voice < size_t(voices); ++voice) {
    const int32_t target = voice < previous.size() ? previous[voice] : average;
    int32_t below = -1, above = -1;
    for (int32_t candidate : candidates) {
      if (std::find(voiced.begin(), voiced.end(), candidate) != voiced.end()) continue;
      if (candidate <= target) below = candidate;
      if (candidate > target && above < 0) above = candidate;
    }
    int32_t chosen = target;
    if (below < 0 || above < 0) {
      chosen = below >= 0 ? below : above >= 0 ? above : target;
    } else {
      const int32_t belowCost = std::abs(below - target) - weightOf(below);
      const int32_t aboveCost = std::abs(above - target) - weightOf(above);
      if (belowCost != aboveCost) {
        chosen = belowCost < aboveCost ? below : above;
      } else {
        chosen = drift > 0 ? below : above;
      }
    }
    weightOf(chosen) = kChosenClassWeight;
    drift += chosen - target;
    voiced.push_back(chosen);
  }
  std::sort(voiced.begin(), voiced.end());
  return voiced;
}

// The lowest note of the root's class goes below the lowest note.
void PutRootInBass(std::vector<int32_t>* notes, int32_t rootClass) {
  auto root = std::find_if(notes->begin(), notes->end(), [&](int32_t n) { return PitchClassOf(n) == rootClass; });
  if (root == notes->end() || root == notes->begin()) return;
  int32_t moved = *root;
  while (moved > notes->front()) moved -= kSemitonesPerOctave;
  if (moved < 0) return;
  *root = moved;
  std::sort(notes->begin(), notes->end());
}

void Remember(const std::vector<int32_t>& notes) {
  gPreviousVoicing = ChordNotes{};
  for (int32_t note : notes) {
    if (gPreviousVoicing.count == kChordRecordNotes) break;
    gPreviousVoicing.notes[gPreviousVoicing.count++] = uint8_t(note);
  }
}

}  // namespace

int32_t VoiceCurrentChord(int32_t root, uint8_t pitches[kMaxChordNotes]) {
  IntervalTable table{};
  std::copy(std::begin(gChordChooser.table), std::end(gChordChooser.table), table.begin());
  // Before the chooser has loaded its table (or with a damaged one) its id
  // names one of the program's tables, else the triad.
  if (table[0] == 0 || table[0] > kIntervalTableMaxSteps) {
    const NamedIntervalTable* entry = FindChordTable(gChordChooser.currentId);
    if (entry == nullptr) entry = FindChordTable(kChordTriad);
    table = entry->table;
  }
  uint8_t voiced[kChordRecordNotes] = {};
  const int32_t n = VoiceChord(BuildChordNotes(table, std::clamp(root, 0, kHighestPitch)), table[0], 0, kHighestPitch,
                               voiced);
  const int32_t count = std::min(n, kMaxChordNotes);
  std::copy(voiced, voiced + count, pitches);
  return count;
}

int32_t ChordToneCount(int32_t chordSteps) {
  if (gChordVoices == kVoicesAllTones) return chordSteps;
  return gChordVoices < kVoicesAllTones ? gChordVoices : gChordVoices - 1;
}

void RandomOctaveShift(uint8_t* note) {
  *note = uint8_t(FoldNoteIntoMidiRange(*note + kOctaveShifts[size_t(RandomBelow(kOctaveShifts.size()))]));
}

int32_t VoiceChord(const ChordNotes& chord, int32_t chordSteps, int32_t low, int32_t high,
                   uint8_t out[kChordRecordNotes]) {
  const int32_t count = std::min<int32_t>(chord.count, kChordRecordNotes);
  if (count == 0) return 0;
  ChordNotes working = chord;
  const int32_t rootClass = PitchClassOf(chord.notes[0]);
  if (gChordVoicing == kVoicingRandomOctaves) {
    for (int32_t i = 0; i < count; ++i) RandomOctaveShift(&working.notes[i]);
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t tries = 0; tries < kMostReshifts; ++tries) {
        const uint8_t* later = std::find(working.notes + i + 1, working.notes + count, working.notes[i]);
        if (later == working.notes + count) break;
        RandomOctaveShift(&working.notes[i]);
      }
    }
  }
  std::vector<int32_t> notes = SortedNotes(working);
  if (gChordVoicing == kVoicingLed || gChordVoicing == kVoicingRandomOctaves ||
      gChordVoicing == kVoicingLedRootInBass) {
    notes = LeadVoices(notes, std::clamp<int32_t>(ChordToneCount(chordSteps), 1, int32_t(notes.size())));
    if (gChordVoicing == kVoicingLedRootInBass) PutRootInBass(&notes, rootClass);
    Remember(notes);
  }
  if (notes.back() < low) {
    for (int32_t& note : notes) note += kSemitonesPerOctave;
  } else if (notes.front() > high) {
    for (int32_t& note : notes) note -= kSemitonesPerOctave;
  }
  const int32_t keep = ChordToneCount(chordSteps);
  int32_t written = 0;
  for (int32_t note : notes) {
    if (written >= keep || written >= kChordRecordNotes) break;
    // A stack folded back under the top of the range repeats its tones:
    // each sounds once.
    if (written > 0 && out[written - 1] == note) continue;
    if (note >= low && note <= high && note >= 0 && note <= kHighestPitch) out[written++] = uint8_t(note);
  }
  return written;
}
