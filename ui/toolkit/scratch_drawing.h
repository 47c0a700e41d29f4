// Drawing in the current port around the shared scratch rectangle
// (core/win32_helpers.h): the mouse sampled in local coordinates, strings
// fitted to a width and drawn only where they can show, right-aligned
// numeric columns in the number font, centred captions, pictures and icons.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/fonts.h"
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// The last mouse position sampled by UpdateMousePosition, in the local
// coordinates of the port current then (its tick is gMouseTime,
// core/ui_activity.h).
extern Point gMousePoint;

// The metrics of the font of numeric columns, as MeasureNumberFont took
// them; the digit width is that of '8'.
struct NumberFontInfo {
  int16_t ascent, descent, digitWidth, leading;
};
extern NumberFontInfo gNumberFontInfo;

// The source cut to draw narrower than limit pixels in the current port's
// font: without fromStart it keeps its beginning and ends in "..." (in "."
// when it is too short or too long for three dots); with fromStart it
// loses characters from the front instead. A limit of 0 or less gives the
// empty string. The buffer holds at least 256 bytes; the result starts in
// it, past its start when characters were dropped from the front.
StringPtr FitPStringToWidth(ConstStringPtr source, StringPtr buffer, int16_t limit, bool fromStart);
// Draws entry index+1 of "Misc" at the pen (through gPascalScratch).
void DrawMiscString(int16_t index);

// gScratchRect = top, left, top + height, left + width.
void SetScratchRect(int16_t left, int16_t top, int16_t width, int16_t height);
// Moves every side of gScratchRect in by d (out for a negative d).
void InsetScratchRect(int16_t d);
// The rectangle's outline, drawn with the pen.
void FrameRect(const Rect* rect);
// The two diagonals of gScratchRect, corner pixel to corner pixel, with a
// plain one-pixel pen in the foreground colour (an empty cell's mark); the
// pen is left as it was. Nothing for an empty rectangle.
void DrawCrossInScratchRect();
bool IsMouseInScratchRect();
// The window the current port draws for; 0 for an offscreen port or none.
HWND CurrentPortWindow();
// The mouse in the current port's local coordinates: the window's client
// coordinates moved by the port's origin (the screen's without a port).
void GetMouseLocal(Point* out);
// Samples the mouse into gMousePoint and the tick counter into gMouseTime.
void UpdateMousePosition();

// The current port's font measures into *out; returns ascent + descent +
// leading.
int16_t GetFontLineHeight(TbFontInfo* out);
// Fills gNumberFontInfo from the current port's font; returns its line
// height (ascent + descent + leading).
int16_t MeasureNumberFont();
// Draws the string at the pen unless its box (pen to width, ascent above
// to descent below the baseline) touches neither the port's visible nor its
// clip region; a string not drawn leaves the pen where it was.
void DrawPascalStringClipped(ConstStringPtr text);
// Moves the pen right by n digit widths. A port whose text paints its
// background (text mode copy) first erases the area passed over, from the
// ascent above to descent + leading below the baseline.
void AdvancePenByDigits(int16_t n);
void DrawNumber(int32_t number);
// Draws the number right-aligned in a field of `width` digits that starts
// at the pen.
void DrawNumberPadded(int32_t number, int16_t width);
// Draws the caption in the style centred across the rectangle, on the
// baseline.
void DrawStringCentered(ConstStringPtr text, const Rect* rect, int16_t baseline, int16_t style);
// Draws the current style's picture of the id into gScratchRect; returns
// the picture, or null when there is none.
Handle DrawPictureInScratchRect(int16_t id);
// Draws a Windows icon (a 'KICO' icon block) stretched into the rectangle
// of the current port, through its clip region; kErrParam when nothing
// could be drawn (no port, no icon, a damaged icon).
OSErr DrawIconInRect(const Rect* rect, Handle icon);
