// The spray tool's notes: for a pointer at a time and a pitch, the note the
// Spray method places there, scattered in time within the maximum interval,
// in pitch within the pitch interval (stepped in the scale, or among the
// rows of a drum pane), with a length and a velocity from their ranges. A
// length may also come from the random length table, whose rest codes
// make a rest instead of a note. Random numbers come from the program's
// generator, so a seeded run repeats. User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/transpose.h"
#include "model/drum_sets.h"

// Flags A of the settings: bits 3-4 the method; no consecutive duplicate
// pitches while auto advancing; the real-time arpeggiator's pattern.
constexpr uint8_t kSprayNoDuplicates = 0x04;
constexpr uint8_t kSprayMethodShift = 3, kSprayMethodMask = 0x18;
constexpr uint8_t kSprayArpPattern = 0x40;
enum SprayMethod : uint8_t { kSprayMethodSpray, kSprayMethodScaleEntry, kSprayMethodPhrasePaste, kSprayMethodScaleDraw };
constexpr int32_t kSprayMethodCount = 4;

// Flags B of the settings.
constexpr uint8_t kSprayConstrainToScale = 0x01;
constexpr uint8_t kSprayQuantize = 0x02;
constexpr uint8_t kSprayAutoAdvance = 0x04;
constexpr uint8_t kSprayStepDuration = 0x08;  // quantize to the step-entry length, not the table
constexpr uint8_t kSprayEditorDuration = 0x10;
// Bits 5-6: the speed (0 fast, 1 medium, 2 slow), the least time between
// two sprayed notes in platform ticks.
constexpr uint8_t kSpraySpeedShift = 5, kSpraySpeedMask = 0x60;
constexpr uint32_t kSpraySpeedTicks[] = {0, 16, 32};

// The random length table: a percentage and a length code per entry. Codes
// 0..17 are the note lengths (whole first); 18..23 rests of the lengths of
// codes 0, 3, 6, 9, 12 and 15.
constexpr int32_t kSprayLengthEntries = 4;
constexpr uint8_t kSprayFirstRestCode = 18, kSprayLastRestCode = 23;
// The highest code with a note-symbol image.
constexpr uint8_t kSprayLastImageCode = 24;
struct SprayLength {
  uint16_t percent;
  uint8_t code;
};

struct SpraySettings {
  uint8_t flagsA = kSprayMethodSpray << kSprayMethodShift;
  uint8_t flagsB = kSprayConstrainToScale;
  uint16_t allowedError = 0;     // clocks
  int32_t maximumInterval = 0;   // clocks
  uint8_t pitchInterval = 0;
  uint16_t durationFrom = 0, durationTo = 0;
  uint16_t velocityFrom = 0, velocityTo = 0;
  SprayLength lengths[kSprayLengthEntries] = {};
};

// A length from the table (its percentages in order against one draw below
// 100); the editor's length when no entry takes the draw. *rest tells a
// rest code.
int32_t RandomNoteLength(const SpraySettings& settings, int32_t editorLength, bool* rest);

// Where the pointer is and what the pane shows.
struct SprayPointer {
  int32_t time;
  int32_t pitch;             // in a note pane
  int32_t row;               // in a drum pane (1-based)
  const DrumSet* drums;      // the pane's drum set with rows, or null
};
// Snaps a time to the editor's grid with the note length given.
using SpraySnap = int32_t (*)(int32_t time, int32_t length);

struct SprayedNote {
  int32_t time;
  int32_t length;
  uint8_t pitch;
  uint8_t velocity;
  bool rest;
};
// What a stroke carries from one note to the next: where auto advance
// puts the next note and the length it drew for it, and the previous
// note's pitch with the pointer's pitch when it was placed.
struct SprayStroke {
  bool advancing = false;
  int32_t nextTime = 0;
  int32_t nextLength = 0;
  bool nextRest = false;
  int32_t lastPitch = -1;  // none yet
  int32_t lastPointerPitch = -1;
};
// A stroke starting at a snapped time: when it auto advances, its first
// note lands there with a first length drawn from the table.
SprayStroke StartSprayStroke(const SpraySettings& settings, int32_t startTime, int32_t editorLength);

// The note for one step of a stroke (stroke null: a lone note). Auto
// advance places it at the stroke's next time and moves the next time on
// by the length drawn for it from the table (the editor's length when
// quantizing to the step-entry length), which is also the note's length
// unless the editor's duration is chosen; a pointer moved up or down
// since the last note moves the pitch on from the last note's by the
// pitch interval. With no consecutive duplicates, a pitch equal to the
// last is drawn again.
SprayedNote SprayNote(const SpraySettings& settings, const SprayPointer& pointer, const TransposeScale& scale,
                      int32_t root, int32_t editorLength, SpraySnap snap, SprayStroke* stroke = nullptr);

// The Scale Entry method's notes over a stroke: from the start pitch (put
// on the scale) towards the end pitch a degree at a time, one note a step
// apart from the start time, the steps alternating long and short by the
// swing percentage (the first L x swing / 50, the second 2L less that); the
// walk stops before a pitch past the end pitch or outside 0..127. Fitted to
// the drag, the step becomes the note length nearest the stroke's length
// over the count of notes, doubled while below half of that. Each note
// lasts the step times the duration percentage / 100, its velocity drawn
// from the range (with the real-time arpeggiator's pattern chosen, the
// current page's velocity pattern at the note's place in the stroke over
// the one drawn; so for every scale and phrase stroke below).
struct SprayScaleStroke {
  int32_t startTime, endTime;
  int32_t startPitch, endPitch;
  int32_t step;  // L, in clocks
  int16_t swing;
  int32_t durationPercent;
  bool fitToDrag;
};
std::vector<SprayedNote> SprayScaleNotes(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                         const TransposeScale& scale, int32_t root);

// The Scale Draw method's notes: the scale walked as Scale Entry walks it,
// but through every pitch the pointer drew in turn (from the first towards
// the second, from where that leg stopped towards the third, ...), so a
// drawn line that turns makes a melody that turns with it; laid out a step
// apart as Scale Entry lays its walk (the stroke's start and end pitches are
// not used). A draw of no pitches gives no notes.
std::vector<SprayedNote> SprayDrawNotes(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                        const std::vector<int32_t>& drawnPitches, const TransposeScale& scale,
                                        int32_t root);

// Scale Entry and Scale Draw on a drum pane: no scale applies, the rows
// are walked instead, one row a note, from the first row drawn through each
// row drawn in turn (rows out of 1..the set's count are brought within it);
// each note plays its row's pitch. Laid out as Scale Entry lays its walk.
std::vector<SprayedNote> SprayDrumRowNotes(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                           const std::vector<int32_t>& drawnRows, const DrumSet& drums);

// The Phrase Paste method's notes: copies of a phrase laid one phrase
// length after another from the stroke's start until its end (one copy at
// least), each moved by the scale degrees from the phrase's first note to
// the pitch the pointer was at when that copy starts, its notes put on the
// scale; a note starting at or past where the copies stop is left out, and
// every velocity is drawn from the range.
struct SprayPhraseNote {
  int32_t offset;  // from the phrase's start
  int32_t length;
  uint8_t pitch;
};
struct SprayPhrase {
  std::vector<SprayPhraseNote> notes;  // in time order
  int32_t length;                      // clocks from one copy to the next
};
struct SprayPathPoint {
  int32_t time;
  int32_t pitch;
};
// The most notes one phrase stroke lays: a phrase of a tick or two dragged
// over a long stroke would otherwise make notes without end.
constexpr size_t kSprayMostPhraseNotes = 16384;
std::vector<SprayedNote> SprayPhraseNotes(const SpraySettings& settings, const SprayPhrase& phrase,
                                          const std::vector<SprayPathPoint>& path, int32_t startTime,
                                          int32_t endTime, const TransposeScale& scale, int32_t root);
