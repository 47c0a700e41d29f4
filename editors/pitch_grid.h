// The note panes' pitch axis: where each pitch's row lies in a pane, which
// pitch lies under a y, and where the keyboard strip beside the lane is.
// Rows run from pitch 131 at the axis's top down to pitch 0; twelve rows
// fill one octave of gOctaveHeight pixels (ui/layout_sizes.h, which the
// editor's row zoom sets through ApplyZoomStep), each row's top taken as
// the truncated fraction k * octave / 12, so that keys, notes and hit tests
// all use the same boundaries and every octave starts on the same pixel.
// Pitches 128 to 131 have rows and keys but are never played.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int16_t kPitchRowCount = 132;
constexpr int16_t kTopPitchRow = 131;
// The highest pitch the MIDI side plays.
constexpr int16_t kHighestMidiPitch = 127;
constexpr int16_t kPitchClasses = 12;
// Bit n set: pitch class n (0 = C) is a white key.
constexpr uint16_t kWhiteKeyMask = 0xAB5;
bool IsBlackKey(int16_t pitch);

// The top of the row k rows below the axis's top (k may pass 131 or be
// negative: the rows go on at the same pitch).
int32_t PitchRowOffset(int32_t row);
// The top of the pitch's row below the axis's top.
int32_t PitchRowTop(int16_t pitch);
// The height of the pitch's key (its row): 3 or 4 pixels in the classic
// 38-pixel octave.
int16_t PitchKeyHeight(int16_t pitch);
// The height of a note drawn in its row (gSemitoneHeight).
int16_t NoteRowHeight();
// Whole rows in p pixels: a pane p pixels high shows that many rows; 0
// while the octave height is 0.
int16_t PixelsToSemitones(int32_t pixels);
// The row that covers the distance d (0 or more) below the axis's top.
int32_t PitchRowAtOffset(int32_t d);

// A note pane's axis: the y of pitch 131's row top, given the lane's top
// and its first visible row (the pane's vertical scroll value).
int32_t PitchAxisTop(int16_t laneTop, int32_t firstRow);
// The y of the pitch's row top on an axis.
int32_t PitchToY(int32_t axisTop, int16_t pitch);
// The pitch (0 to 131) whose row holds y on an axis; above the axis's top
// gives 131, below pitch 0's row 0. Callers that play the pitch clamp it to
// 0..127 themselves.
int16_t PitchAtY(int32_t axisTop, int32_t y);
// The key the keyboard starts from in a lane scrolled to firstRow: 132 -
// firstRow, at most 131, the row above the lane's top, so that a key the
// top cuts is never left out.
int16_t TopKeyOfLane(int32_t firstRow);

// The keyboard strip of a pane: the header column left of the lane, from
// the window's left to the lane's left edge, as high as the lane.
Rect KeyboardStripRect(const Rect& lane);

// The pitch (0 to 127) whose row holds y in the note pane of the slot; in a
// drum pane the pitch of the drum row there.
int16_t PitchAtPaneY(int16_t slot, int32_t y);
// The same in the current pane.
int16_t GetPitchAtEditorY(int32_t y);

// The first visible pitch row of a note pane: the value of its vertical
// scroll bar (the live bar of the slot; 0 when it has none).
int32_t NotePaneFirstRow(int16_t slot);
