// The sizes many windows lay out with, derived in one place from the fonts,
// the style record and two user settings: the editors' zoom step and the
// Tracks window's row height. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/color_icon.h"
#include "platform/draw/fonts.h"
#include "platform/types.h"
#include "ui/colour_hooks.h"
#include "ui/toolkit/scratch_drawing.h"  // GetFontLineHeight

// The editors' pitch axis at the current zoom step: pixels per octave and
// per pitch row, the keyboard strip's width, the semitones' offsets within
// an octave, the black key that follows each white key C to B (0 after E
// and B), and the position of every note (entry i belongs to note 131 - i).
constexpr int kNoteYCount = 132;
extern int16_t gOctaveHeight;
extern int16_t gSemitoneHeight;
extern int16_t gKeyboardWidth;
extern int16_t gSemitoneOffsets[12];
extern uint8_t gBlackKeyWidths[7];
extern int16_t gNoteYTable[kNoteYCount];
// The keyboard strip: from the editors' header down one octave, from x 0;
// its right side is the editors' time origin, which the editors own.
extern Rect gKeyboardRect;
// 0xFFFF after every zoom change: what the editors cached for the old zoom
// is stale.
extern uint16_t gPitchCacheKey;
// The keyboard colour icon in scheme icon slot 1.
extern int16_t gKeyboardIconId;

// Row height of the program's lists: the list font's line height + 1.
extern int16_t gListRowHeight;
// Height of a lane header's row: the list row + 4 (+ 11 in the alternative
// layout).
extern uint8_t gLaneHeaderRowHeight;
// The lane header's layout in the style record (byte offsets): the name's
// left and width (two words), the four toggle cells' rectangles, and four
// columns right of them as (left, width) word pairs.
constexpr uint16_t kStyleLaneHeaderFirst = 1140;
constexpr uint16_t kStyleLaneTabRects = 1144;
constexpr int16_t kStyleLaneTabCount = 4;
constexpr uint16_t kStyleLaneColumns = 1176;
// Row height of the Sections window.
extern int16_t gSectionsRowHeight;
// Row height of the Tracks window, 11 to 150, kept in the preferences; 0
// until one is set (the window then takes the style's height, see
// TracksRowHeight).
extern int16_t gTrackRowHeightSetting;
constexpr int16_t kSmallestTrackRowHeight = 11, kLargestTrackRowHeight = 150;
// The small font's measures (the list font's are gListFontMeasures).
extern TbFontInfo gSmallFontMeasures;
// Heights the rulers, lane headers and the three-row blocks of the editors'
// windows lay out with.
extern int16_t gRulerHeight;
extern int16_t gLaneHeaderHeight;
extern int16_t gListBlockHeight;
extern int16_t gSmallBlockHeight;
// The colour icon of the track rows (a taller one for rows above 30) and
// the Windows icon of the list rows, sized to the list font.
extern TbColorIcon* gTrackRowIcon;
extern WindowsIconRecord gListRowIcon;

// The zoom ratio of a step: 1 to 4 for steps 0 to 10, its reciprocal for a
// negative step, 1 from a magnitude of 11 on.
double ZoomRatio(int16_t step);
// The editors' pitch-axis tables and keyboard icon for a zoom step (-10 to
// 10 in normal use).
void ApplyZoomStep(int16_t step);
// Whether the style fixes the pitch axis (pixels per octave): its rows of
// black keys are then shaded within selections.
bool StyleFixesOctaveHeight();
// The Tracks window's row height: nothing unless 11..150 and new; rows
// turning small rebuild the track summaries, and the window is laid out
// again.
void SetTrackRowHeight(int16_t height);
// The Tracks window's row height, without the checks of SetTrackRowHeight
// and without laying the window out again.
void ApplyTrackRowHeight(int16_t height);
// Every size here computed again from the current fonts: at start-up and
// after the list font changed. A list font whose rows would be under 5 or
// over 23 pixels is sized up or down until they fit.
void RecomputeUiTextSizes();
// gLaneHeaderRowHeight; a short (old) style record also gets the default
// lane-header layout written into it.
void SetLaneHeaderRowHeight();
// The default lane-header layout (the graphic editor's fields past a short
// record's end) written into the style record from the list row height.
void WriteDefaultLaneHeaderLayout();
// gSectionsRowHeight from the list row; with rows not 0 the Sections window
// is also sized to show that many rows.
void SetSectionsRowHeight(int16_t rows);
// The editors' header height: two list rows with room, over the style's
// backdrop.
int16_t EditorHeaderHeight();
// Draws the text at (h, v), clipped; black text first gets a copy one
// pixel right and up in the background colour lightened (or darkened) by
// delta, so that it stands out of the surface.
void DrawTextWithEmboss(ConstStringPtr text, int16_t h, int16_t v, int32_t delta);
