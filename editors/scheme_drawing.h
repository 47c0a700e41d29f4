// The drawing layer the editors, the tracks window, the mixer and the
// transport share above the ports: colours taken from the loaded scheme by
// entry number, filled and framed cells, the R, M, S toggle cells of track
// rows, embossed text, beveled buttons, style pictures aligned in a
// rectangle, the list and counter fonts, device contexts of ports, and the
// rectangles and clips of the graphic editor and the transport window. All
// of it draws in the current port around gScratchRect.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/types.h"
#include "platform/win/gdi/gdi.h"


// Colours.
// A display of more than two bit planes: scheme colours are drawn as
// colours, not as patterns.
bool IsDeepDisplay();
// The address of entry n of the loaded table: null without a table, the
// fixed white entry on a display of 2 bits or less.
const uint8_t* GetSchemeColorEntry(int16_t n);
// The foreground from entry n when a table is loaded on a deep display;
// otherwise the foreground stays.
void SetSchemeForeColor(int16_t n);
// The background (with the zero pattern) from GetSchemeColorEntry(n) while
// colour drawing is on and a table is loaded; otherwise nothing.
void SetSchemeBackColor(int16_t n);
// Unless skipFill, gScratchRect erased in colour fill; then framed in 73.
void FillAndFrameRect(int16_t fill, bool skipFill);

// Cells and text.
// The toggle cell of a track row in gScratchRect: position 0 to 2 draws
// 'R', 'M', 'S'; on, its background is entry 54 + position (75 from 3).
void DrawToggleButton(int16_t cellColor, int16_t position, int16_t offCaptionColor, bool on, int16_t baselineOffset);
// gScratchRect shown pressed: on displays of more than one bit plane a line
// in the backdrop colour along its top and left (the rectangle then moves
// in by one pixel when the foreground is black), then inverted with the
// highlight colour; rectangle and colours are restored.
void DrawPressedCell();
// Draws the text at the pen; with shadow in the raised style first one
// pixel higher in colour 73.
void DrawShadowedText(ConstStringPtr text, bool shadow);
// A button in gScratchRect filled by state (0, 1, 2) and framed; the glyph
// routine draws into gScratchRect, first one pixel higher, then in 72.
using GlyphRoutine = void (*)();
void DrawBeveledButton(int16_t state, GlyphRoutine glyph, bool square);
// Style picture id aligned in the rectangle (-1 right, 1 centred, else
// left), centred vertically; a picture wider than the rectangle only when
// forced, then at the left. The drawn rectangle goes to drawn (may be null).
void DrawPictureInRect(const Rect* rect, int16_t pictureId, int16_t align, Rect* drawn, bool force);
// The caption in gPascalScratch drawn right-aligned in gScratchRect, a few
// pixels in, centred vertically on the current font, followed by the mark
// of a button that opens a menu.
void DrawRightAlignedCaption();
// The header picture at the right of gScratchRect, whose right edge then
// moves left past it.
extern int16_t gHeaderPictureId;
void DrawHeaderPicture();
void ReserveHeaderPictureWidth();

// Fonts.
void SetListFont(int16_t lineHeight);
// The text in the cell at the list's text height (its baseline that far
// above the cell's bottom), shortened with "..." to the cell's width so
// that nothing of it reaches into the next cell.
void DrawFittedText(ConstStringPtr text, const Rect& cell);

// Device contexts and regions.
HDC AcquirePortDC(TbPort** portOut, bool offscreen);
void ReleasePortDC(TbPort* port, HDC dc, Rect* boundsOut, bool offscreen);
// The current port's visible region, copied into a region kept for the run.
TbRegion* GetCurrentVisibleRegion();
bool IsRectVisible(const Rect* rect);

// Rectangles.
void ClipToNoteEditorWindow();
void GetNoteEditorContentRect(Rect* out);
void GetNoteEditorFullRect(Rect* out);
int16_t GetNoteEditorRight();
