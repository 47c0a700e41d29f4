// Transposing: the pitches of the selected notes (and the polyphonic after
// touch that belongs to them) changed through a 128-entry pitch map, built
// by a shift inside a scale, a mapping between two scales, one pitch for
// all, a map the user edits, or a number of semitones (drum-set rows on a
// drum track). User-interface thread only.
#pragma once
#include <cstdint>

#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "platform/types.h"

// An entry of the map not filled yet while it is built.
constexpr uint8_t kUnmappedPitch = 0xFF;

extern uint8_t gTransposeMap[kPitchCount];

// The modes and bits of gTransposeOptions.
constexpr uint16_t kTransposeModeMask = 0x00FF;
constexpr uint16_t kTransposeInScale = 0;
constexpr uint16_t kTransposeBetweenScales = 1;
constexpr uint16_t kTransposeSetAll = 2;
constexpr uint16_t kTransposeUsingMap = 3;
constexpr uint16_t kTransposeTrackSkipped = 0x0400;
constexpr uint16_t kTransposeSetAllChosen = 0x0800;
constexpr uint16_t kTransposeConstrainToScale = 0x2000;
extern uint16_t gTransposeOptions;

// A scale as the pitch classes of its degrees above the root, ascending,
// the first 0.
struct TransposeScale {
  int32_t count;
  uint8_t degrees[kSemitonesPerOctave];
};
extern const TransposeScale kChromaticScale;

// The scales a scale popup offers, by their row.
enum TransposeScaleChoice : int32_t { kScaleChoiceChromatic, kScaleChoiceMajor, kScaleChoiceMinor };
int32_t ScaleChoiceCount();
const char* ScaleChoiceName(int32_t choice);
// The scale of a row; the chromatic one for a row not offered.
const TransposeScale& ScaleOfChoice(int32_t choice);
// The row offering a scale; the chromatic row for a scale not offered.
int32_t ChoiceOfScale(const TransposeScale& scale);

// The pitch moved by a number of degrees of the scale on the root; a pitch
// between degrees keeps its distance above the degree below it, or, when
// constrained, first goes to the nearest degree (the lower one at a tie).
int32_t StepPitchByScale(int32_t pitch, int32_t steps, const TransposeScale& scale, int32_t root, bool constrain);
// Mode "In the scale of": every pitch moved by the degrees from `fromNote`
// to `toNote` in the scale.
void BuildScaleStepMap(const TransposeScale& scale, int32_t root, int32_t fromNote, int32_t toNote, bool constrain);
// Mode "From the scale of ... to the scale of": degree by degree, the to
// scale's cursor following the from scale's (equal note counts map degree k
// to degree k; otherwise the cursor moves on while its next pitch is at least
// as close), pitches between degrees taking the mapping below them.
void BuildTransposeMap(const TransposeScale& fromScale, const TransposeScale& toScale, int32_t fromRoot,
                       int32_t toRoot);
void BuildSetAllMap(int32_t note);
// A positive n lowers the pitches by n semitones.
void BuildSemitoneMap(int32_t n);

// A drum set's rows as the transpose sees them: the pitch each row (1 ..
// count) plays and the row of each pitch (0: none).
struct DrumRows {
  int32_t count;
  uint8_t pitchOfRow[kPitchCount + 1];
  uint8_t rowOfPitch[kPitchCount];
};
// Rows moved by n, wrapping within the set.
void BuildDrumRowMap(const DrumRows& rows, int32_t n);

// Within the caller's undo step: the current track's notes of the range
// that the walk's filter accepts take their mapped pitch; polyphonic after
// touch follows the note it sounds under.
void TransposeEventsWithMap();
// The undoable run over the selected tracks (and the sections their
// subsection events play); refused on an empty range. When every track of
// the section is selected the chord markers of the range move by
// chordMarkerInterval semitones in the same step (the dialog's chromatic
// shift gives one; 0 leaves them).
void RunTransposeCommand(int32_t chordMarkerInterval = 0);
// Builds the semitone (or drum-row) map for the current track and runs the
// command; a positive n lowers the pitches.
void TransposeBySemitones(int32_t n);
