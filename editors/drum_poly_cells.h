// The Drum Polyrhythms lane's cells in the header column, right of a row's
// mute and solo cells: six numbers (the four accent periods, the tuplet's
// numerator and denominator) and the note length of the pulse. A press on
// a number drags it, one on the pulse chooses its length from a popup.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "model/drum_sets.h"
#include "platform/types.h"

constexpr int32_t kDrumPolyCellCount = 7;
constexpr int32_t kDrumPolyPulseCell = kDrumPolyCellCount - 1;
constexpr int16_t kDrumPolyNumberWidth = 14, kDrumPolyPulseWidth = 22;
// All seven cells side by side.
constexpr int16_t kDrumPolyCellsWidth = (kDrumPolyCellCount - 1) * kDrumPolyNumberWidth + kDrumPolyPulseWidth;
// The row-record byte each number cell shows, and the least value it takes.
constexpr int32_t kDrumPolyCellBytes[kDrumPolyPulseCell] = {
    kPolyFirstAccentEvery, kPolySecondAccentEvery, kPolyThirdAccentEvery,
    kPolyFourthAccentEvery, kPolyTupletNumerator, kPolyTupletDenominator};
int32_t DrumPolyCellMinimum(int32_t cell);

// Cell `cell` of a row whose cells start at x `left`.
Rect DrumPolyCellRect(const Rect& row, int16_t left, int32_t cell);
// The cell holding the point, -1 for none.
int32_t DrumPolyCellAt(const Rect& row, int16_t left, Point where);
// What a cell shows for row `row` of the set: the number, or the pulse's
// note length ("16" a sixteenth, "8." dotted, "8t" a triplet eighth).
std::string DrumPolyCellText(const DrumSet& set, int32_t row, int32_t cell);
// What a cell is for, as its help tag names it.
const char* PolyCellHelp(int32_t cell);
// Draws the row's cells: the numbers on the cells' ground.
void DrawDrumPolyCells(const Rect& row, int16_t left, const DrumSet& set, int32_t rowNumber);
// A press on the cell of row `row` of the set in the handle: a number is
// dragged up or down within its range (each step stored at once), the
// pulse's length chosen from the note lengths at the mouse.
void ClickDrumPolyCell(Handle set, int32_t row, int32_t cell, const Rect& cellRect);
// The drag of a number cell (not the pulse's): up or down from its value,
// each step stored at once when it lies between the cell's least value and
// the cells' maximum.
void DragPolyCell(Handle set, int32_t row, int32_t cell, const Rect& cellRect);
