// Step runs: a step that moves on, each time it plays, to the next tone of
// a short melodic run (down or up through a scale's degrees, then a second
// run continuing from there). The run is compiled into a note list per
// step on the user-interface thread; the clock thread walks it under the
// engine lock, and a list is only ever replaced or freed under that lock.
#pragma once
#include <cstdint>
#include <vector>

// A scale as the runs count it: byte 0 the number of degrees per octave (0:
// the twelve semitones), then each degree's size in semitones.
constexpr int32_t kRunScaleBytes = 16;
// The pattern scale that stands for the twelve semitones.
constexpr uint8_t kChromaticScaleNumber = 3;

struct StepNoteList {
  int32_t position = 0;  // the tone the step plays next
  uint8_t firstScale[kRunScaleBytes] = {};
  uint8_t secondScale[kRunScaleBytes] = {};
  std::vector<int8_t> tones;  // scale degrees
};

// Where the scales of the runs come from: the generators' scale tables,
// filled at start-up; until then (and in tests of this layer alone) every
// run counts the twelve semitones.
struct ArpeggiatorScaleHooks {
  // The degrees of a scale number into `intervals` (kRunScaleBytes bytes).
  void (*LoadScaleIntervals)(uint8_t scale, uint8_t* intervals);
};
extern ArpeggiatorScaleHooks gArpeggiatorScales;

// Rebuilds the note list of one step of an arpeggiator's page from its two
// runs, loading the page's scale first; a step whose runs hold fewer than two tones keeps none and plays
// its pitch. User-interface thread.
void BuildStepNoteList(int32_t slot, int32_t page, int32_t step);
// Takes the page's pattern scale into the table the clock thread counts
// its steps' pitches in. User-interface thread, after the scale changed.
void LoadPageScale(int32_t slot, int32_t page);
// That table's scale of a page (kRunScaleBytes; byte 0 zero: the twelve
// semitones). Clock thread, under the engine lock.
const uint8_t* PageScaleOf(int32_t slot, int32_t page);
// Frees the note lists of a page (every page with page < 0) of a slot.
void FreeStepNoteLists(int32_t slot, int32_t page);
// The step's list, or null. Clock thread, under the engine lock.
StepNoteList* StepNoteListOf(int32_t slot, int32_t page, int32_t step);
// The semitones of the list's tone at its play position, which moves on;
// degrees count through the first run's scale, a negative remainder
// borrowing an octave.
int32_t StepPitchFromList(StepNoteList* list);
// Every run of the page's steps starts again from its first tone. Clock
// thread, under the engine lock.
void ResetStepCycles(int32_t slot, int32_t page);
// Semitones of a scale degree in a scale.
int32_t DegreeToSemitones(int32_t degree, const uint8_t* scale);
