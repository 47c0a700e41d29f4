// GDI device contexts and objects over the drawing layer. Device contexts
// and GDI objects are 32-bit handles like windows. A window's device
// context draws on the window's client surface, where the window's
// graphics port draws too, with one origin and clip: the port's origin is
// an extra window origin of the context and the port's clip bounds what
// the context draws. Device coordinates are the surface's pixels. A
// compatible (memory) context draws into the bitmap selected into it.
// Pixels are combined by our own code, so XOR and NOT repeated give the
// pixels back. Text drawn through a context goes into the drawing layer's
// journal with the window as owner. Like all drawing, these calls belong
// to the user-interface thread.
#pragma once
#include <cairo.h>

#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/win/manager/win_types.h"

using HDC = uint32_t;
using HGDIOBJ = uint32_t;
using HPEN = uint32_t;
using HFONT = uint32_t;
using HRGN = uint32_t;
using HBITMAP = uint32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
  return COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}
constexpr uint8_t GetRValue(COLORREF color) { return uint8_t(color); }
constexpr uint8_t GetGValue(COLORREF color) { return uint8_t(color >> 8); }
constexpr uint8_t GetBValue(COLORREF color) { return uint8_t(color >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// A COLORREF as the drawing layer's 16-bit colour.
TbRGBColor TbColorOf(COLORREF color);
// A system colour (COLOR_HIGHLIGHT, COLOR_MENU, ...) as a COLORREF.
COLORREF GetSysColor(int32_t index);
// Changes system colours; windows take them up as they are next drawn.
// False, with nothing changed past the bad entry, for an index that is not
// a system colour.
bool SetSysColors(int32_t count, const int32_t* elements, const COLORREF* colours);

constexpr int32_t LF_FACESIZE = 32;
struct LOGFONT {
  int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
constexpr int32_t FW_NORMAL = 400, FW_BOLD = 700;
// Character sets; the face name alone decides the glyphs here.
constexpr uint32_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2;
// Precision, quality and pitch of a new font: kept in its record, no
// effect on the glyphs here.
constexpr uint32_t OUT_DEFAULT_PRECIS = 0, OUT_OUTLINE_PRECIS = 8, CLIP_DEFAULT_PRECIS = 0;
constexpr uint32_t DEFAULT_QUALITY = 0, PROOF_QUALITY = 2, CLEARTYPE_QUALITY = 5;
constexpr uint32_t DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;

// Stock objects.
constexpr int32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                  NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
                  OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
                  DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17;

// Pen styles. Pens one pixel wide draw dashes and dots along lines and
// rectangles, their gaps in the background colour when the background mode
// is opaque; wider pens and the outlines of curves draw solid.
constexpr int32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                  PS_INSIDEFRAME = 6;

// A geometric pen (ExtCreatePen) with flat ends: its line is a band of the
// pen's width cut square at both points, never longer than the line. The
// band lies across the line's longer axis: above and below a line that
// runs more across than down (the bent notes' pens), left and right of a
// steeper one.
constexpr int32_t PS_GEOMETRIC = 0x00010000, PS_ENDCAP_FLAT = 0x00000200;
constexpr UINT BS_SOLID = 0;
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uintptr_t lbHatch;
};

// Mix modes of pens and brushes.
constexpr int32_t R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16;

// Raster operations of BitBlt and StretchBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021, PATINVERT = 0x005A0049,
                   BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

constexpr int32_t TRANSPARENT = 1, OPAQUE = 2;

// Text alignment: where TextOut's point lies on the text.
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
               TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

struct TEXTMETRIC {
  int32_t tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth,
      tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  uint8_t tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined, tmStruckOut,
      tmPitchAndFamily, tmCharSet;
};

// Region combination modes and region kinds.
constexpr int32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr int32_t RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// DrawText flags.
constexpr UINT DT_TOP = 0x0000, DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002, DT_VCENTER = 0x0004,
               DT_BOTTOM = 0x0008, DT_WORDBREAK = 0x0010, DT_SINGLELINE = 0x0020, DT_EXPANDTABS = 0x0040,
               DT_NOCLIP = 0x0100, DT_CALCRECT = 0x0400, DT_NOPREFIX = 0x0800, DT_END_ELLIPSIS = 0x8000;

// Device contexts. GetDC of 0 gives none (the desktop is no window).
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);  // with a 1 x 1 bitmap until one is selected
// The screen's pixels per inch, 96 both ways (any other index: 0).
constexpr int32_t LOGPIXELSX = 88, LOGPIXELSY = 90;
int32_t GetDeviceCaps(HDC dc, int32_t index);
bool DeleteDC(HDC dc);
int32_t SaveDC(HDC dc);  // the new level, 0 on failure
// A positive level restores that level; a negative one counts back from
// the newest save.
bool RestoreDC(HDC dc, int32_t level);

// Objects. Deleting a stock object does nothing; a bitmap selected into a
// context cannot be deleted; a pen, brush or font deleted while selected
// leaves the context with the stock one.
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
// A pen of a solid brush's colour (other brush styles give 0); the custom
// dash entries are not offered (count must be 0).
HPEN ExtCreatePen(int32_t style, int32_t width, const LOGBRUSH* brush, int32_t styleCount, const uint32_t* styles);
HBRUSH CreateSolidBrush(COLORREF color);
// Brushes below 0x100 are system colour indices + 1, as class backgrounds.
HFONT CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                 uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                 uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* face);
HFONT CreateFontIndirect(const LOGFONT* font);
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);  // black
// Bits of one plane of 1 bit (rows padded to 16 bits, the top row first, a
// set bit white) or 32 bits (blue, green, red, unused); null bits give
// black. Other depths are refused.
HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel, const void* bits);
// Bitmap resources of the program ('KBMP', a PNG image each): a new bitmap
// of the image at its own size, its translucent pixels laid over white; 0
// when there is no such resource or it holds no whole PNG. Instance 0 asks
// for the system's bitmaps, of which there are none here.
constexpr uint32_t kBitmapResourceType = 0x4B424D50;  // 'KBMP'
HBITMAP LoadBitmap(HINSTANCE instance, uintptr_t name);
constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000, LR_DEFAULTSIZE = 0x0040;
// IMAGE_BITMAP only, as LoadBitmap; other kinds give 0. A width and height
// other than 0 scale the bitmap to them.
uintptr_t LoadImage(HINSTANCE instance, uintptr_t name, UINT type, int32_t width, int32_t height, UINT flags);
// The top-left 8 x 8 pixels of the bitmap, repeated from the surface's
// top-left. A 1-bit bitmap's clear bits take the context's text colour and
// its set bits the background colour.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HGDIOBJ GetStockObject(int32_t index);
// Gives the object of the same kind that was selected; for a region, the
// region's kind as SelectClipRgn does.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The object of the kind selected into the context (OBJ_BITMAP only; 0 for
// others and for a context without one).
constexpr UINT OBJ_BITMAP = 7;
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
bool DeleteObject(HGDIOBJ object);
// What GetObject tells of a bitmap (other objects are not described).
struct BITMAP {
  int32_t bmType, bmWidth, bmHeight, bmWidthBytes;
  uint16_t bmPlanes, bmBitsPixel;
  void* bmBits;  // always null: the pixels stay inside the layer
};
// Fills the record of a bitmap; the bytes filled, 0 for no bitmap or too
// small a record.
int32_t GetObject(HGDIOBJ object, int32_t size, void* out);
// Live objects created and not deleted (stock objects not counted).
uint32_t GdiObjectCount();

// Regions, in device coordinates.
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t CombineRgn(HRGN destination, HRGN a, HRGN b, int32_t mode);
bool SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool OffsetRgn(HRGN region, int32_t dx, int32_t dy);
bool PtInRegion(HRGN region, int32_t x, int32_t y);
int32_t GetRgnBox(HRGN region, RECT* box);

// Drawing state.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int32_t SetBkMode(HDC dc, int32_t mode);
int32_t SetROP2(HDC dc, int32_t mode);
// The clip region is a copy of the region (null: none).
int32_t SelectClipRgn(HDC dc, HRGN region);
int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Copies the context's own clip into the region: 1, or 0 when the context
// has none (the region is left as it was), -1 for a bad context or region.
int32_t GetClipRgn(HDC dc, HRGN region);
bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);

// Drawing. Shapes are outlined with the pen and filled with the brush
// through the mix mode; FillRect and FrameRect use the given brush as is.
bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool LineTo(HDC dc, int32_t x, int32_t y);  // the end point is not drawn
// Lines joining the points in turn, as LineTo draws them, without using or
// moving the current position.
bool Polyline(HDC dc, const POINT* points, int32_t count);
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height);
bool Polygon(HDC dc, const POINT* points, int32_t count);
int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Regions given in logical coordinates: filled with the brush, framed
// inside with width x height strokes of it, inverted, or filled with the
// selected brush through the mix mode.
bool FillRgn(HDC dc, HRGN region, HBRUSH brush);
bool FrameRgn(HDC dc, HRGN region, HBRUSH brush, int32_t width, int32_t height);
bool InvertRgn(HDC dc, HRGN region);
bool PaintRgn(HDC dc, HRGN region);
// PATCOPY, PATINVERT (with the selected brush), DSTINVERT, BLACKNESS and
// WHITENESS.
bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
int32_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Moves each side out by dx and dy (in by negative values).
bool InflateRect(RECT* rect, int32_t dx, int32_t dy);
bool InvertRect(HDC dc, const RECT* rect);
bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop);
bool StretchBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
                int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop);
// Copies (scaled) as StretchBlt with SRCCOPY, leaving out the source's
// pixels of the key colour. Extents must be positive.
bool TransparentBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
                    int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, COLORREF key);

// Text in the selected font; a count of -1 takes the string to its NUL.
// TextOut puts the point of the text that the alignment names at x, y
// (TA_UPDATECP is kept but not followed).
UINT SetTextAlign(HDC dc, UINT align);  // the previous one, GDI_ERROR for no context
UINT GetTextAlign(HDC dc);
bool TextOut(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);
// Heights from the font's ascent and descent, the leading above them; the
// average width is that of 'x', the widest the font's widest character.
bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Lines break at '\n' (and, with DT_WORDBREAK, between words to fit);
// unless DT_NOPREFIX, '&' underlines nothing and is dropped ("&&" gives
// one). With DT_END_ELLIPSIS a line wider than the rectangle ends in "..."
// where it fits. Returns the height drawn; DT_CALCRECT only widens or
// narrows the rectangle to the text.
int32_t DrawText(HDC dc, const char* text, int32_t count, RECT* rect, UINT format);
bool GetTextExtentPoint32(HDC dc, const char* text, int32_t count, SIZE* size);

// For the window layer: the context that BeginPaint hands out, clipped to
// the update area (client coordinates), and forgetting a window that goes.
HDC GdiPaintDc(HWND window, const cairo_region_t* update);
void GdiForgetWindow(HWND window);
// For the ports of windows and offscreen worlds: a context that draws on
// the port's surface with the port's origin and clip, and a region's pixels
// (false when the handle is no region).
HDC GdiDcForPort(TbPort* port);
bool GdiRegionCopyTo(HRGN region, TbRegion* out);
// Sets a region's pixels (false when the handle is no region), and the
// pixels of an area of the window layer.
bool GdiRegionSetFrom(HRGN region, const TbRegion* pixels);
void GdiAreaToRegion(const cairo_region_t* area, TbRegion* out);
// For image lists: the surface that holds a bitmap's pixels, null when the
// handle is no bitmap.
DrawSurface* GdiBitmapSurface(HBITMAP bitmap);
