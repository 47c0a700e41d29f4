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
#include "platform/win/win_types.h"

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

constexpr int32_t LF_FACESIZE = 32;
struct LOGFONT {
  int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
constexpr int32_t FW_NORMAL = 400, FW_BOLD = 700;

// Stock objects.
constexpr int32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                  NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
                  OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
                  DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17;

// Pen styles; dashes and dots are drawn solid.
constexpr int32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5, PS_INSIDEFRAME = 6;

// Mix modes of pens and brushes.
constexpr int32_t R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16;

// Raster operations of BitBlt and StretchBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042,
                   WHITENESS = 0x00FF0062;

constexpr int32_t TRANSPARENT = 1, OPAQUE = 2;

// Region combination modes and region kinds.
constexpr int32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr int32_t RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// DrawText flags.
constexpr UINT DT_TOP = 0x0000, DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002, DT_VCENTER = 0x0004,
               DT_BOTTOM = 0x0008, DT_WORDBREAK = 0x0010, DT_SINGLELINE = 0x0020, DT_EXPANDTABS = 0x0040,
               DT_NOCLIP = 0x0100, DT_CALCRECT = 0x0400, DT_NOPREFIX = 0x0800;

// Device contexts. GetDC of 0 gives none (the desktop is no window).
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);  // with a 1 x 1 bitmap until one is selected
bool DeleteDC(HDC dc);
int32_t SaveDC(HDC dc);  // the new level, 0 on failure
// A positive level restores that level; a negative one counts back from
// the newest save.
bool RestoreDC(HDC dc, int32_t level);

// Objects. Deleting a stock object does nothing; a bitmap selected into a
// context cannot be deleted; a pen, brush or font deleted while selected
// leaves the context with the stock one.
HPEN CreatePen(int32_t style, int32_t width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// Brushes below 0x100 are system colour indices + 1, as class backgrounds.
HFONT CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                 uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                 uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* face);
HFONT CreateFontIndirect(const LOGFONT* font);
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);  // black
HGDIOBJ GetStockObject(int32_t index);
// Gives the object of the same kind that was selected; for a region, the
// region's kind as SelectClipRgn does.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
bool DeleteObject(HGDIOBJ object);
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
bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);

// Drawing. Shapes are outlined with the pen and filled with the brush
// through the mix mode; FillRect and FrameRect use the given brush as is.
bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool LineTo(HDC dc, int32_t x, int32_t y);  // the end point is not drawn
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height);
bool Polygon(HDC dc, const POINT* points, int32_t count);
int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int32_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
bool InvertRect(HDC dc, const RECT* rect);
bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop);
bool StretchBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
                int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop);

// Text in the selected font; a count of -1 takes the string to its NUL.
// TextOut puts the top of the text at y.
bool TextOut(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);
// Lines break at '\n' (and, with DT_WORDBREAK, between words to fit);
// unless DT_NOPREFIX, '&' underlines nothing and is dropped ("&&" gives
// one). Returns the height drawn; DT_CALCRECT only widens or narrows the
// rectangle to the text.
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
