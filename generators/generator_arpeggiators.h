// The generator's arpeggiators: chords of a part played as arpeggios or
// phrases. User-interface thread.
#pragma once
#include <cstdint>

#include "model/track_event.h"

// kind 0 Arpeggiator1, 1 Arpeggiator2, 2 Phrase Arpeggiator; true when it
// produced notes.
bool ArpeggiateChords(int32_t kind);
constexpr int32_t kArpeggiatorOne = 0;
constexpr int32_t kArpeggiatorTwo = 1;
constexpr int32_t kPhraseArpeggiator = 2;

// n velocities between low and high following a contour: from the
// template's velocity, steps of up to a quarter of the range in one
// direction, turning at a bound; the last becomes the template's.
void BuildVelocityContour(uint8_t* pattern, int32_t n, int32_t low, int32_t high);

// ---- The worker's record and its steps (exposed for their tests) ----------

constexpr int32_t kArpMostChordNotes = 18;
constexpr int32_t kArpMostSteps = 68;
constexpr int32_t kArpMostPhraseSteps = 34;
constexpr int32_t kArpPatternSize = 34;
constexpr int32_t kArpShapePatternSize = 32;
// The worker's own kinds: 0 Arpeggiator1, 1..4 Arpeggiator2, 5..9 phrases.
constexpr int32_t kArpFirstPhraseKind = 5;
constexpr int32_t kArpFixedRhythmKind = 9;
constexpr uint8_t kArpDown = 255;

struct ArpRecord {
  int32_t kind = 0;
  int32_t notesPerStep = 1;  // 1 plain; 2 or 3 with extra notes
  int32_t level = 1;         // the shape of the index sequence, 0..4
  int32_t noteCount = 0;
  NoteEvent* notes[kArpMostChordNotes] = {};
  uint8_t pitches[kArpMostChordNotes] = {};
  int32_t steps[kArpMostSteps] = {};
  int32_t stepCount = 1;
  int32_t baseStep = 0;
  bool anchor = false;
  bool doubleLength = false;
  uint8_t direction = 0;  // 0 up, kArpDown down
  int32_t directionType = 0;
  int32_t shape = 0;
  uint8_t pattern[kArpPatternSize] = {};
  int32_t patternLength = 0;
  bool storedPattern = false;
  int32_t patternLow = 0, patternHigh = 0, drift = 0;
  int32_t density = 100;
  int32_t articulation = 0;
  int32_t chordStart = 0, chordEnd = 0, lastNoteTime = 0;
  // The phrase layouts of the call.
  int32_t phraseTotal = 0;
  int32_t phraseCount = 0;
  int32_t phraseLength = 0;
  int32_t alternative[kArpMostPhraseSteps] = {};
  int32_t alternativeCount = 0;
  bool swapped = false;
  bool fixedRhythmMade = false;
};

void SetArpDirection(ArpRecord* record, int32_t type);
void SetArpStepCount(ArpRecord* record, int32_t n);
void SetArpStepLength(ArpRecord* record, int32_t index, int32_t length);
// n swaps of two random positions of the chord, unless either holds keep.
void ShuffleChordNotes(ArpRecord* record, int32_t n, int32_t keep);
// v within the settings' velocity range (1..127 when it is unset).
int32_t ClampToVelocityRange(int32_t v);
// A dotted half, quarter, eighth... in a bar whose beats do not count in
// threes.
bool IsDottedLength(int32_t length);
// The steps of a phrase over length clocks; false when length is shorter
// than base (the steps are then left as they are).
bool LayoutPhrase(int32_t kind, ArpRecord* record, int32_t length, int32_t base);
// Exchanges the steps with the stored alternative phrase.
void SwapLeadSteps(ArpRecord* record);
// Plays the chord collected in the record as a run from base step s; true
// when it emitted notes.
bool ArpeggiateGroup(int32_t step, ArpRecord* record, bool randomVelocity);
