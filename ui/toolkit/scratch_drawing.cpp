// Numeric columns are drawn in the number font measured once
// (MeasureNumberFont), so a column of numbers lines up without measuring
// every number again.
#include "ui/toolkit/scratch_drawing.h"

#include <cstring>

#include "core/ui_activity.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "platform/draw/fonts.h"
#include "platform/draw/icon.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "ui/toolkit/style_pictures.h"

// Draws text, numbers, marks and pictures in the current port, at the pen or in gScratchRect, and
// samples the mouse in that port's coordinates. The callers set up the shared state first: the
// scratch rectangle before the routines that use it, and MeasureNumberFont before padded numbers,
// since a digit width of 0 would leave the pen in place. Plain strings and numbers pass through
// DrawPascalStringClipped, which skips those that cannot show.
Point gMousePoint = {0, 0};
NumberFontInfo gNumberFontInfo = {0, 0, 0, 0};

namespace {

// The longest string that still has room for "..." after it.
constexpr uint8_t kLongestForDots = 252;
constexpr uint8_t kShortestForDots = 4;

}  // namespace

StringPtr FitPStringToWidth(ConstStringPtr source, StringPtr buffer, int16_t limit, bool fromStart) {
  CopyPascalString(source, buffer);
  StringPtr text = buffer;
  if (limit <= 0) {
    text[0] = 0;
    return text;
  }
  bool dotted = false;
  // A width equal to the limit is still cut. The loop stops at one character even if that is too
  // wide, so the length byte never reaches 0 here.
  while (TbTextWidth(text) >= limit && text[0] > 1) {
    const uint8_t length = text[0];
    if (fromStart) {
      // Drops the front without moving any text: "Track" with length 5 becomes "rack" when the
      // byte of the T takes the value 4 and the pointer moves on by one.
      text[1] = uint8_t(length - 1);  // the first character becomes the length byte
      ++text;
    } else if (length < kShortestForDots || length > kLongestForDots) {
      text[0] = uint8_t(length - 1);
      text[length - 1] = '.';
    } else if (!dotted) {
      // The dots make the string wider at first, and later passes take letters out: "Verse"
      // becomes "Verse...", then "Vers...". At the longest length allowed, 252, the dots fill
      // bytes 253 to 255, the last of the buffer.
      std::memcpy(text + length + 1, "...", 3);
      text[0] = uint8_t(length + 3);
      dotted = true;
    } else {
      // Drops the character before the dots: the string keeps ending in "...".
      text[0] = uint8_t(length - 1);
      text[length - 3] = '.';
    }
  }
  return text;
}

void DrawMiscString(int16_t index) { DrawPascalStringClipped(GetMiscString(index, gPascalScratch)); }

void SetScratchRect(int16_t left, int16_t top, int16_t width, int16_t height) {
  // Rect lists top before left, unlike the parameters: left 10, top 20, width 100, height 30 gives
  // top 20, left 10, bottom 50, right 110.
  gScratchRect = Rect{top, left, int16_t(top + height), int16_t(left + width)};
}

void InsetScratchRect(int16_t d) { TbRectInset(&gScratchRect, d, d); }

void FrameRect(const Rect* rect) { TbRectFrame(rect); }

void DrawCrossInScratchRect() {
  const Rect& r = gScratchRect;
  if (TbRectIsEmpty(&r)) return;
  TbPenState saved;
  TbPenStateGet(&saved);
  TbPenReset();
  // The pen hangs below and right of its point: the last pixel of each
  // diagonal is the rectangle's last column and row.
  const int16_t right = int16_t(r.right - 1), bottom = int16_t(r.bottom - 1);
  TbPenMoveTo(r.left, r.top);
  TbPenLineTo(right, bottom);
  TbPenMoveTo(right, r.top);
  TbPenLineTo(r.left, bottom);
  TbPenStateSet(&saved);
}

// Tests the stored sample, not the live mouse, so gMousePoint has to be fresh and taken in the
// same port's coordinates.
bool IsMouseInScratchRect() { return TbPointInRect(gMousePoint, &gScratchRect); }

HWND CurrentPortWindow() {
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr || port->surface == nullptr) return 0;
  const HWND window = DrawSurfaceOwner(port->surface);
  // A surface can name an owner that is no longer a window; the check turns that into 0.
  return IsWindow(window) ? window : 0;
}

void GetMouseLocal(Point* out) {
  POINT where{};
  GetCursorPos(&where);
  if (const TbPort* port = TbPortCurrentGet()) {
    // A port without a window skips this step and adds its origin to the screen position instead.
    if (const HWND window = CurrentPortWindow()) ScreenToClient(window, &where);
    // The surface's top-left pixel is the port rectangle's top-left.
    where.x += port->portRect.left;
    where.y += port->portRect.top;
  }
  *out = Point{int16_t(where.y), int16_t(where.x)};
}

void UpdateMousePosition() {
  GetMouseLocal(&gMousePoint);
  gMouseTime = TbTicks();
}

int16_t GetFontLineHeight(TbFontInfo* out) {
  TbFontInfoGet(out);
  return int16_t(out->ascent + out->descent + out->leading);
}

// The figures are a snapshot: after a change of font or size in the port, columns keep the old
// widths until this runs again.
int16_t MeasureNumberFont() {
  TbFontInfo font{};
  const int16_t lineHeight = GetFontLineHeight(&font);
  gNumberFontInfo = NumberFontInfo{font.ascent, font.descent, TbTextCharWidth('8'), font.leading};
  return lineHeight;
}

void DrawPascalStringClipped(ConstStringPtr text) {
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  // With neither region set there is nothing to test against, and the string is drawn. Otherwise
  // touching one of them is enough, and a missing one counts as not touched.
  if (port->visible != nullptr || port->clip != nullptr) {
    TbFontInfo font{};
    TbFontInfoGet(&font);
    const Point pen = port->penLocation;
    const Rect box{int16_t(pen.v - font.ascent), pen.h, int16_t(pen.v + font.descent),
                   int16_t(pen.h + TbTextWidth(text))};
    const bool shows = (port->visible != nullptr && TbRegionHitsRect(&box, port->visible)) ||
                       (port->clip != nullptr && TbRegionHitsRect(&box, port->clip));
    if (!shows) return;
  }
  TbTextDraw(text);
}

void AdvancePenByDigits(int16_t n) {
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  const int16_t width = int16_t(n * gNumberFontInfo.digitWidth);
  // Copy-mode text paints over what was there, but skipped digit places draw no text. Without the
  // erase, the leading digits of a longer number drawn there earlier would remain.
  if (port->textMode == kTbModeSrcCopy) {
    const Point pen = port->penLocation;
    const Rect passed{int16_t(pen.v - gNumberFontInfo.ascent), pen.h,
                      int16_t(pen.v + gNumberFontInfo.descent + gNumberFontInfo.leading), int16_t(pen.h + width)};
    TbRectErase(&passed);
  }
  TbPenMove(width, 0);
}

void DrawNumber(int32_t number) {
  Str255 digits;
  TbNumberToString(number, digits);
  DrawPascalStringClipped(digits);
}

void DrawNumberPadded(int32_t number, int16_t width) {
  Str255 digits;
  TbNumberToString(number, digits);
  // A number wider than its field is drawn whole from the pen, never over
  // what stands before it.
  if (width > digits[0]) AdvancePenByDigits(int16_t(width - digits[0]));
  DrawPascalStringClipped(digits);
}

void DrawStringCentered(ConstStringPtr text, const Rect* rect, int16_t baseline, int16_t style) {
  // A text 40 wide in a rectangle from 0 to 100 starts at 30; one 140 wide starts at -20 and
  // overhangs both sides equally.
  TbPenMoveTo(int16_t(rect->left + (rect->right - rect->left - TbTextWidth(text)) / 2), baseline);
  gUserInterface.DrawShadowedText(text, style);
}

Handle DrawPictureInScratchRect(int16_t id) {
  const Handle picture = GetStylePicture(id);
  if (picture != 0) DrawPictureGuarded(picture, &gScratchRect);
  return picture;
}

OSErr DrawIconInRect(const Rect* rect, Handle icon) {
  if (TbPortCurrentGet() == nullptr || rect == nullptr) return kErrParam;
  // Folds whatever error the icon drawing returns into kErrParam, so callers cannot tell a bad
  // icon from a missing port.
  return TbIconDraw(icon, rect) == noErr ? noErr : kErrParam;
}
