/*
 * Converts between pitches, rows and pixels for the note panes. The forward direction rests on
 * PitchRowOffset and the reverse on PitchRowAtOffset, its exact inverse for offsets of 0 or more,
 * so a change to the rounding of one must be matched in the other. The pane functions add the
 * lane's top and scroll value to get an axis top, then look up the pitch on that axis.
 */
#include "editors/pitch_grid.h"

#include <algorithm>

#include "docs/section_records.h"
#include "editors/drum_lanes.h"
#include "editors/editor_panes.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/window_records.h"

namespace {

// Floor division: rows above the axis's top have negative offsets.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

bool IsBlackKey(int16_t pitch) {
  const int32_t pitchClass = ((pitch % kPitchClasses) + kPitchClasses) % kPitchClasses;
  return (kWhiteKeyMask & (1u << pitchClass)) == 0;
}

int32_t PitchRowOffset(int32_t row) { return FloorDiv(row * gOctaveHeight, kPitchClasses); }

int32_t PitchRowTop(int16_t pitch) { return PitchRowOffset(kTopPitchRow - pitch); }

// Taken as the difference of two row tops, so rounding never leaves gaps: with an octave of 38,
// tops run 0, 3, 6, 9, 12, 15, 19, giving heights of 3 or 4.
int16_t PitchKeyHeight(int16_t pitch) {
  const int32_t row = kTopPitchRow - pitch;
  return int16_t(PitchRowOffset(row + 1) - PitchRowOffset(row));
}

int16_t NoteRowHeight() { return gSemitoneHeight; }

int16_t PixelsToSemitones(int32_t pixels) {
  if (gOctaveHeight <= 0) return 0;
  return int16_t(pixels / gOctaveHeight * kPitchClasses + pixels % gOctaveHeight * kPitchClasses / gOctaveHeight);
}

// Row k starts at or above d when k * octave < 12 * (d + 1), hence the - 1 before dividing. With
// an octave of 38, d = 2 gives 35 / 38 = row 0 and d = 3 gives 47 / 38 = row 1, whose top is 3.
int32_t PitchRowAtOffset(int32_t d) {
  if (gOctaveHeight <= 0) return 0;
  // The last row whose top, trunc(k * octave / 12), is at or above d.
  return (kPitchClasses * (std::max(d, 0) + 1) - 1) / gOctaveHeight;
}

int32_t PitchAxisTop(int16_t laneTop, int32_t firstRow) { return laneTop - PitchRowOffset(firstRow); }

int32_t PitchToY(int32_t axisTop, int16_t pitch) { return axisTop + PitchRowTop(pitch); }

int16_t PitchAtY(int32_t axisTop, int32_t y) {
  const int32_t row = PitchRowAtOffset(y - axisTop);
  return int16_t(std::clamp(kTopPitchRow - row, 0, int32_t(kTopPitchRow)));
}

int16_t TopKeyOfLane(int32_t firstRow) { return int16_t(std::min(kTopPitchRow + 1 - firstRow, int32_t(kTopPitchRow))); }

Rect KeyboardStripRect(const Rect& lane) { return Rect{lane.top, 0, lane.bottom, lane.left}; }

int32_t NotePaneFirstRow(int16_t slot) {
  if (slot < 0 || slot >= kEditorTrackSlotCount || gEditorLaneWindows[slot] == 0) return 0;
  return GetScrollBarValue(gGraphicEditorWindow, gEditorLaneWindows[slot], kAxisVertical);
}

int16_t PitchAtPaneY(int16_t slot, int32_t y) {
  // A drum pane's rows are its drums, one pitch each.
  if (int16_t drum = 0; DrumPitchAtPaneY(slot, y, &drum)) return drum;
  const int32_t axisTop = PitchAxisTop(EditorLaneRect(slot).top, NotePaneFirstRow(slot));
  return std::min(PitchAtY(axisTop, y), kHighestMidiPitch);
}

int16_t GetPitchAtEditorY(int32_t y) { return PitchAtPaneY(gCurrentEditorTrackSlot, y); }
