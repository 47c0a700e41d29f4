// Transposing: the pitches of the selected notes (and the polyphonic after
// touch that belongs to them) changed through a 128-entry pitch map, built
// by a shift inside a scale, a mapping between two scales, one pitch for
// all, a map the user edits, or a number of semitones (drum-set rows on a
// drum track). User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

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

// The scales the scale popups offer are the scale tables, which live above
// the commands: the generators fill this record at start-up with the
// scale chooser's items. Until then the defaults offer the chromatic,
// major and minor scales (commands/standin_generators.cpp).
struct TransposeScaleHooks {
  // The number of scales offered (rows from 0).
  int32_t (*ScaleCount)();
  // The name a row shows; empty past the rows.
  std::string (*ScaleName)(int32_t row);
  // The scale table id of a row; 0 past the rows.
  int32_t (*ScaleIdAt)(int32_t row);
  // The degrees of the scale table of an id; false when there is none.
  bool (*ScaleOfId)(int32_t id, TransposeScale* out);
};
extern TransposeScaleHooks gTransposeScales;

// The scales a scale popup offers, by their row.
int32_t ScaleChoiceCount();
std::string ScaleChoiceName(int32_t choice);
// The scale table id of a row (0 for a row not offered), and the row
// offering an id (-1 when none does).
int32_t ScaleIdOfChoice(int32_t choice);
int32_t ChoiceOfScaleId(int32_t id);
// The scale of a table id, and of a row; the chromatic one for an id that
// has no table or a row not offered.
TransposeScale ScaleOfId(int32_t id);
TransposeScale ScaleOfChoice(int32_t choice);
// The first row offering a scale of the same degrees; for a scale not
// offered the chromatic scale's row (the first row when none is chromatic).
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
