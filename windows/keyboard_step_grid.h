// The arpeggiator panel's step grid: the current page's steps side by side,
// four rows of them (pitch, velocity, duration, tones), each cell a popup
// of the values its row takes. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/manager/win_types.h"

constexpr int16_t kKeyboardStepGrid = 29;
// Every cell is 24 pixels wide, the first 2 pixels in; the grid is never
// narrower than 16 steps.
constexpr int32_t kStepCellWidth = 24;
constexpr int32_t kStepGridInset = 2;
constexpr int32_t kStepGridLeastSteps = 16;
enum StepGridRow : int32_t {
  kStepRowPitch = 0,
  kStepRowVelocity = 1,
  kStepRowDuration = 2,
  kStepRowTones = 3,
  kStepGridRows = 4,
};

// The cell under a point of the grid (its client coordinates): false
// outside the rows or past the page's step count; a point left of the first
// step gives step -1, which stands for every step.
bool StepGridCellAt(int32_t x, int32_t y, int32_t* step, int32_t* row);
// The degrees per octave a page of the current arpeggiator counts its
// pitches in: its pattern scale's, twelve for the chromatic scale.
int32_t PageScaleDegrees(int32_t page);
// A pitch as a degree counted from the root: 1 the root, 8 the octave
// above; chromatic semitones between notes of the major scale get a "b".
std::string ScaleDegreeText(int32_t pitch, int32_t degrees);
// What a cell shows for a step of a page (the current arpeggiator's).
std::string StepCellText(const uint8_t* page, int32_t step, int32_t row);
// The value of a step's row as the row's popup names it ("Key", "Rest",
// "1+3"...).
std::string StepValueName(const uint8_t* page, int32_t step, int32_t row);
// The step of the shown page the current arpeggiator plays now, -1 for
// none.
int32_t StepGridPlayingStep();
// The idle pass: the grid is drawn again when the step playing moved.
void FollowPlayingStep();
// The grid item takes its drawing and clicks; its width follows the page.
void MakeStepGrid(HWND dialog);
void SizeStepGrid(HWND dialog);
