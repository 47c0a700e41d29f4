// Graphics ports: the drawing state of a window or an offscreen world over
// its surface, and the current port that the drawing calls draw into. A
// port's local coordinates put the top-left of its port rectangle at the
// surface's top-left pixel; moving the origin moves the port rectangle
// while the clip region and the pen keep their local coordinates.
#pragma once
#include <cstdint>

#include "platform/draw/region.h"
#include "platform/draw/surface.h"
#include "platform/types.h"

struct TbPixPattern;  // pixpat.h

struct TbPattern {
  uint8_t bits[8];  // row 0 first; bit 7 is the leftmost pixel; 1 is foreground
};

struct TbRGBColor {
  uint16_t red, green, blue;
};

// Transfer modes. The pattern modes combine a pattern's foreground and
// background with the pixels below; the source modes do the same with a
// source image (shapes drawn in a source mode use the pattern mode).
enum : int16_t {
  kTbModeSrcCopy = 0,
  kTbModeSrcOr = 1,
  kTbModeSrcXor = 2,
  kTbModeSrcBic = 3,
  kTbModeNotSrcCopy = 4,
  kTbModeNotSrcOr = 5,
  kTbModeNotSrcXor = 6,
  kTbModeNotSrcBic = 7,
  kTbModePatCopy = 8,
  kTbModePatOr = 9,
  kTbModePatXor = 10,
  kTbModePatBic = 11,
  kTbModeNotPatCopy = 12,
  kTbModeNotPatOr = 13,
  kTbModeNotPatXor = 14,
  kTbModeNotPatBic = 15,
  // Copies the source except where it has the background colour.
  kTbModeTransparent = 36,
  // Swaps the background colour and the highlight colour wherever the
  // pattern is set: drawing the same shape twice gives the pixels back.
  kTbModeHilite = 60,
};

enum : int16_t {  // text style bits
  kTbStyleBold = 1,
  kTbStyleItalic = 2,
  kTbStyleUnderline = 4,
};

// The pen as one record (location, size, mode, pattern), 18 bytes as
// callers save it by value.
#pragma pack(push, 2)
struct TbPenState {
  Point location;
  Point size;
  int16_t mode;
  TbPattern pattern;
};
#pragma pack(pop)
static_assert(sizeof(TbPenState) == 18);

struct TbPort {
  DrawSurface* surface;
  bool ownsSurface;   // an offscreen world frees its surface with the port
  Rect portRect;      // in local coordinates; its top-left is the origin
  TbRegion* clip;     // local coordinates; drawing stays inside it
  TbRegion* visible;  // local coordinates; the part of a window not covered
  Point penLocation;
  Point penSize;
  int16_t penMode;
  TbPattern penPattern;
  TbPattern backPattern;
  TbRGBColor foreColor;
  TbRGBColor backColor;
  int16_t textFont;
  int16_t textSize;
  int16_t textStyle;
  int16_t textMode;
  // Kept for the program's saved drawing state (see classic_colors.h); zero
  // in a new port.
  const TbPixPattern* penPixPattern;
  int32_t classicForeColor;
  int32_t classicBackColor;
};

extern const TbPattern kTbPatternBlack;
extern const TbPattern kTbPatternDarkGray;
extern const TbPattern kTbPatternGray;
extern const TbPattern kTbPatternLightGray;
extern const TbPattern kTbPatternWhite;

// A port over the whole surface (which the caller keeps), with the default
// state: origin 0,0, clip and visible region the whole plane, pen 1 x 1
// pattern copy of black at 0,0, black on white, font 1 at size 12 plain,
// text mode or. Null when memory ran out.
TbPort* TbPortNewOnSurface(DrawSurface* surface);
// Frees the port (and its surface when it owns it); when it was current
// there is no current port afterwards.
void TbPortDispose(TbPort* port);

TbPort* TbPortCurrentGet();
void TbPortCurrentSet(TbPort* port);
void TbPortBoundsGet(const TbPort* port, Rect* out);
// The port rectangle follows the surface's size (after a window resizes).
void TbPortSizeFromSurface(TbPort* port);

// The calls below act on the current port and do nothing without one.
void TbPortOriginSet(int16_t h, int16_t v);
void TbClipRectSet(const Rect* rect);
void TbClipSet(const TbRegion* region);
void TbClipGet(TbRegion* out);

void TbPenMoveTo(int16_t h, int16_t v);
void TbPenMove(int16_t dh, int16_t dv);
void TbPenLocationGet(Point* out);
void TbPenSize(int16_t width, int16_t height);
void TbPenModeSet(int16_t mode);
void TbPenPatternSet(const TbPattern* pattern);
// Size 1 x 1, pattern copy, black pattern; the location stays.
void TbPenReset();
void TbPenStateGet(TbPenState* out);
void TbPenStateSet(const TbPenState* state);
void TbBackPatternSet(const TbPattern* pattern);

void TbColorForeSet(const TbRGBColor* color);
void TbColorForeGet(TbRGBColor* out);
void TbColorBackSet(const TbRGBColor* color);
void TbColorBackGet(TbRGBColor* out);
// The highlight colour, shared by every port.
void TbHiliteColorSet(const TbRGBColor* color);
void TbHiliteColorGet(TbRGBColor* out);

void TbTextFontSet(int16_t font);
void TbTextSizeSet(int16_t size);
void TbTextStyleSet(int16_t style);
void TbTextModeSet(int16_t mode);
