// The piano keys beside a note lane and the pitch lines behind its notes:
// the keys of the header column, the keyboard strip with the pitch grid of
// the lane background in one of three styles (the settings' grid kind).
// Keys are one pitch row high and framed one pixel lower, so that
// neighbouring keys share their frame line. All of it draws in the current
// port, its colours put back afterwards. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Scheme colours of the header column's keys: the white keys' background,
// the black keys' background and the frame of every key.
constexpr int16_t kHeaderWhiteKeyEntry = 80, kHeaderBlackKeyEntry = 81, kHeaderKeyFrameEntry = 82;
// The keyboard strip's black keys and frames, and the grid's three colours.
constexpr int16_t kStripBlackKeyEntry = 65, kStripKeyFrameEntry = 29;
constexpr int16_t kPitchGridEntry1 = 25, kPitchGridEntry2 = 28, kPitchGridEntry3 = 29;
// The grid kinds of the settings byte: none, octave lines with the black
// keys' bands shaded, octave lines with alternate octaves tinted, and the
// white keys' bands filled but for E and B.
constexpr uint8_t kPitchGridNone = 0, kPitchGridOctaves = 1, kPitchGridOctaveBands = 2, kPitchGridShaded = 3;

// The rectangle of a key on an axis, one row high, across the strip.
Rect PitchKeyRect(const Rect& strip, int32_t axisTop, int16_t pitch);

// The header column's keys: the strip erased in the white keys' colour,
// then from topKey down, while a key starts above the strip's bottom, black
// keys erased in their colour and every key framed.
void DrawRowHeaderKeys(const Rect& strip, int32_t axisTop, int16_t topKey);
// The keyboard strip (black keys painted, every key framed) when shown,
// else the pitch grid across the lane.
void DrawPitchKeyboardAndGrid(const Rect& area, int32_t axisTop, int16_t topKey, bool keyboard);
// The pitch grid across the lane, in the settings' grid kind.
void DrawPitchGridLines(const Rect& lane, int32_t axisTop, int16_t topKey);
