// The raised style (a scheme's draw flag) embosses: what it draws is drawn
// first one pixel higher in the shadow colour, then in place.
#include "editors/scheme_drawing.h"

#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/editor_views.h"
#include "platform/draw/fonts.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_hooks.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/picture_offscreens.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/style_pictures.h"

// Draws cells, buttons, captions and style pictures in the current port, with the rectangle to
// work on usually handed over in the global gScratchRect. Colours are named by scheme entry number
// and looked up through GetSchemeColorEntry. The cell and button routines shrink or shift
// gScratchRect for their inner steps and put it back before returning, whereas
// ReserveHeaderPictureWidth narrows it for whatever is drawn next. A device context from
// AcquirePortDC goes back through ReleasePortDC with the same offscreen flag.
int16_t gHeaderPictureId = 0;

namespace {

// The colours the cells, buttons and embossed text are drawn in.
constexpr int16_t kCellFill = 71;
constexpr int16_t kRaisedCaption = 72;
constexpr int16_t kShadowColor = 73;
constexpr int16_t kToggleOnBase = 54;
constexpr int16_t kToggleOnLater = 75;
constexpr int16_t kButtonFills[] = {71, 93, 94};
constexpr char kToggleLetters[] = "RMSL";
constexpr int16_t kLetteredPositions = 3;
constexpr int16_t kShallowDepth = 2;
constexpr uint8_t kRaisedStyle = kDrawFlagAltLayout;
// Shaped like a table entry: four bytes, of which the colour setters below read the first three.
constexpr uint8_t kWhiteEntry[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr int16_t kCaptionMargin = 4;
// A downward triangle: the caption belongs to a button that opens a menu.
constexpr char kMenuMark[] = " \xE2\x96\xBE";

bool RaisedStyle() { return (gDrawFlags & kRaisedStyle) != 0; }
bool DeepDisplay() { return gScreenDepth > kShallowDepth; }

// The picture's size (width, height) in pixels; false without one.
bool StylePictureSize(Handle picture, int16_t* width, int16_t* height) {
  Rect bounds{0, 0, 0, 0};
  // On failure width and height keep the caller's values, so they count only after a true result.
  if (picture == 0 || GetPictureBoundsAuto(picture, &bounds) != noErr) return false;
  *width = int16_t(bounds.right - bounds.left);
  *height = int16_t(bounds.bottom - bounds.top);
  return true;
}

}  // namespace

bool IsDeepDisplay() { return DeepDisplay(); }

const uint8_t* GetSchemeColorEntry(int16_t n) {
  if (gSchemeColorTable == 0) return nullptr;
  if (!DeepDisplay()) return kWhiteEntry;
  // A number past the table's block names no colour: reading it would read
  // beyond the table.
  if (n < 0 || 2 + 4 * (int32_t(n) + 1) > TbHandleSize(gSchemeColorTable)) return nullptr;
  // Entries of four bytes follow a two-byte head: entry 71 starts at byte 286, and the check above
  // wants a block of at least 290 bytes for it.
  return static_cast<const uint8_t*>(TbHandleDeref(gSchemeColorTable)) + 2 + 4 * n;
}

void SetSchemeForeColor(int16_t n) {
  if (gSchemeColorTable == 0 || !DeepDisplay()) return;
  const uint8_t* entry = GetSchemeColorEntry(n);
  if (entry == nullptr) return;
  const Rgb8 color{entry[0], entry[1], entry[2]};
  SetForeColorRgb8(&color);
}

void SetSchemeBackColor(int16_t n) {
  // Unlike the foreground setter this does not test the depth, so on a shallow display the
  // background becomes the fixed white entry.
  if ((gOptionBits & kOptionColorDrawing) == 0 || gSchemeColorTable == 0) return;
  // Set before the lookup, so a number outside the table still clears the pattern while the
  // background colour stays.
  TbBackPatternSet(&gZeroPattern);
  const uint8_t* entry = GetSchemeColorEntry(n);
  if (entry == nullptr) return;
  const Rgb8 color{entry[0], entry[1], entry[2]};
  SetBackColorRgb8(&color);
}

void FillAndFrameRect(int16_t fill, bool skipFill) {
  if (!skipFill) {
    SetSchemeBackColor(fill);
    TbRectErase(&gScratchRect);
  }
  SetSchemeForeColor(kShadowColor);
  TbRectFrame(&gScratchRect);
}

// Draws frame, "on" background and letter in that order, each over the last. The raised and the
// plain style differ in how far the rectangle is shrunk in between, and the letter is placed from
// the shrunken rectangle.
void DrawToggleButton(int16_t cellColor, int16_t position, int16_t offCaptionColor, bool on, int16_t baselineOffset) {
  const Rect saved = gScratchRect;
  const bool raised = RaisedStyle();
  int16_t captionColor = offCaptionColor;
  if (raised) {
    // A cell that is on skips this fill, since on a deep display its own colour is erased into the
    // interior below.
    FillAndFrameRect(kCellFill, on);
    TbRectInset(&gScratchRect, 1, 1);
    captionColor = kRaisedCaption;
  } else {
    SetSchemeForeColor(cellColor);
    TbRectFrame(&gScratchRect);
  }
  if (on && DeepDisplay()) {
    SetSchemeBackColor(position < kLetteredPositions ? int16_t(kToggleOnBase + position) : kToggleOnLater);
    if (!raised) {
      // The plain cell was not inset, so its fill stops short here to stay clear of the right and
      // bottom frame lines.
      gScratchRect.bottom -= 2;
      gScratchRect.right -= 2;
    }
    TbRectErase(&gScratchRect);
  }
  if (position >= 0 && position < kLetteredPositions) {
    const int16_t letter = int16_t(kToggleLetters[position]);
    const int16_t x = int16_t((gScratchRect.left + gScratchRect.right - TbTextCharWidth(letter)) / 2);
    // With a cell bottom of 40 and an offset of 2, the raised style has inset the bottom to 39:
    // shadow at 34, letter at 35. A plain cell that is off also gets 35; one that is on, on a deep
    // display, gets 33.
    const int16_t baseline = int16_t(gScratchRect.bottom - baselineOffset - 3);
    if (raised) {
      SetSchemeForeColor(kShadowColor);
      TbPenMoveTo(x, baseline);
      TbTextDrawChar(letter);
      SetSchemeForeColor(captionColor);
      TbPenMoveTo(x, int16_t(baseline + 1));
    } else {
      SetSchemeForeColor(captionColor);
      TbPenMoveTo(x, baseline);
    }
    TbTextDrawChar(letter);
  }
  // Without colours to tell the states apart, "on" is shown by highlighting the cell.
  if (on && !DeepDisplay()) HiliteScratchRect();
  gScratchRect = saved;
}

void DrawPressedCell() {
  const Rect saved = gScratchRect;
  TbRGBColor fore{}, back{};
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  if (gScreenDepth > 1) {
    TbColorForeSet(&gBackdropColor);
    TbPenMoveTo(gScratchRect.left, int16_t(gScratchRect.bottom - 1));
    TbPenLineTo(gScratchRect.left, gScratchRect.top);
    TbPenLineTo(int16_t(gScratchRect.right - 1), gScratchRect.top);
    // The inset keeps the new edge line out of the highlight; with another foreground the line is
    // highlighted along with the rest.
    if (fore.red == 0 && fore.green == 0 && fore.blue == 0) TbRectInset(&gScratchRect, 1, 1);
  }
  HiliteScratchRect();
  gScratchRect = saved;
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
}

void DrawShadowedText(ConstStringPtr text, bool shadow) {
  if (!shadow || !RaisedStyle()) {
    DrawPascalStringClipped(text);
    return;
  }
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  const int16_t mode = port->textMode;
  // Drawing text moves the pen, so its start is kept for the second pass.
  Point pen;
  TbPenLocationGet(&pen);
  TbRGBColor fore;
  TbColorForeGet(&fore);
  SetSchemeForeColor(kShadowColor);
  TbPenMoveTo(pen.h, int16_t(pen.v - 1));
  DrawPascalStringClipped(text);
  TbPenMoveTo(pen.h, pen.v);
  TbColorForeSet(&fore);
  // Copy mode would paint the background behind the letters and wipe out the shadow just drawn; Or
  // mode adds only the letters.
  if (mode == kTbModeSrcCopy) TbTextModeSet(kTbModeSrcOr);
  DrawPascalStringClipped(text);
  if (mode == kTbModeSrcCopy) TbTextModeSet(kTbModeSrcCopy);
}

void DrawBeveledButton(int16_t state, GlyphRoutine glyph, bool square) {
  const Rect saved = gScratchRect;
  FillAndFrameRect(kButtonFills[std::clamp<int16_t>(state, 0, 2)], false);
  if (square) {
    const int16_t width = int16_t(gScratchRect.right - gScratchRect.left);
    // Takes three tenths of the width off each side, rounded: a 40 by 20 button loses 12 left and
    // right, and the remaining 16 by 16 box starts 2 below the top.
    const int16_t side = int16_t((width * 6 + 10) / 20);
    gScratchRect.left += side;
    gScratchRect.right -= side;
    const int16_t boxWidth = int16_t(gScratchRect.right - gScratchRect.left);
    const int16_t height = int16_t(gScratchRect.bottom - gScratchRect.top);
    gScratchRect.top += int16_t((height - boxWidth + 1) / 2);
    gScratchRect.bottom = int16_t(gScratchRect.top + boxWidth);
  }
  if (glyph != nullptr) {
    // The first pass uses the shadow colour that FillAndFrameRect left as foreground, so nothing
    // may change the colour in between. The glyph routine runs twice and must leave gScratchRect
    // as it found it.
    TbRectOffset(&gScratchRect, 0, -1);
    glyph();
    TbRectOffset(&gScratchRect, 0, 1);
    SetSchemeForeColor(kRaisedCaption);
    glyph();
  }
  gScratchRect = saved;
}

// When nothing is drawn, the rectangle behind drawn is left untouched, so a caller that reads it
// must preset it.
void DrawPictureInRect(const Rect* rect, int16_t pictureId, int16_t align, Rect* drawn, bool force) {
  const Handle picture = GetStylePicture(pictureId);
  int16_t width = 0, height = 0;
  const int16_t rectWidth = int16_t(rect->right - rect->left);
  if (rectWidth <= 0 || !StylePictureSize(picture, &width, &height)) return;
  int16_t left = rect->left;
  if (width > rectWidth) {
    if (!force) return;
  } else if (align == -1) {
    left = int16_t(rect->right - width);
  } else if (align == 1) {
    left = int16_t(rect->left + (rectWidth - width) / 2);
  }
  // A picture 15 high in a rectangle from 10 to 30 starts at 13; the odd pixel goes above it.
  const int16_t top = int16_t(rect->top + (rect->bottom - rect->top - height + 1) / 2);
  const Rect where{top, left, int16_t(top + height), int16_t(left + width)};
  DrawPictureGuarded(picture, &where);
  if (drawn != nullptr) *drawn = where;
}

void DrawRightAlignedCaption() {
  Str255 text;
  // Works on a copy, so the mark is not added to gPascalScratch itself.
  std::memcpy(text, gPascalScratch, size_t(gPascalScratch[0]) + 1);
  const size_t mark = std::strlen(kMenuMark);
  // A Pascal string holds 255 bytes at most; a caption too long for the four-byte mark is drawn
  // without it.
  if (text[0] + mark <= 255) {
    std::memcpy(text + 1 + text[0], kMenuMark, mark);
    text[0] = uint8_t(text[0] + mark);
  }
  TbFontInfo font{};
  TbFontInfoGet(&font);
  const int16_t height = int16_t(gScratchRect.bottom - gScratchRect.top);
  TbPenMoveTo(int16_t(gScratchRect.right - kCaptionMargin - TbTextWidth(text)),
              int16_t(gScratchRect.top + (height + font.ascent - font.descent) / 2));
  TbTextDraw(text);
}

void DrawHeaderPicture() {
  // Drawn before the width is reserved, because the picture aligns to the right edge that the next
  // call moves.
  DrawPictureInRect(&gScratchRect, gHeaderPictureId, -1, nullptr, false);
  ReserveHeaderPictureWidth();
}

void ReserveHeaderPictureWidth() {
  int16_t width = 0, height = 0;
  if (gHeaderPictureId == 0 || !StylePictureSize(GetStylePicture(gHeaderPictureId), &width, &height)) return;
  gScratchRect.right -= int16_t(width + 2);
}

void SetListFont(int16_t lineHeight) {
  // The row caps the font's line height: 14 in a row of 12 gives 12.
  SetTextFontAndHeight(gListFont, std::min(gListFontLineHeight, lineHeight));
}

void DrawFittedText(ConstStringPtr text, const Rect& cell) {
  uint8_t fitted[256];
  TbPenMoveTo(cell.left, int16_t(cell.bottom - gListTextHeight));
  TbTextDraw(FitPStringToWidth(text, fitted, int16_t(cell.right - cell.left), false));
}

// An offscreen port supplies its own context, created if it has none; otherwise the context comes
// from GetDC and must be released. Without a current port both results are null, which
// ReleasePortDC accepts.
HDC AcquirePortDC(TbPort** portOut, bool offscreen) {
  TbPort* port = TbPortCurrentGet();
  *portOut = port;
  if (port == nullptr) return 0;
  if (offscreen) {
    HDC dc = 0;
    TbPortDcGet(port, &dc);
    return dc != 0 ? dc : TbPortDcGetOrCreate(port);
  }
  return GetDC(TbHwndFromPort(port));
}

void ReleasePortDC(TbPort* port, HDC dc, Rect* boundsOut, bool offscreen) {
  if (port == nullptr) return;
  if (offscreen) {
    // Bounds are reported only for an offscreen port; for a window boundsOut stays as it was.
    if (boundsOut != nullptr) TbPortBoundsGet(port, boundsOut);
    TbPortDcSet(port, &dc);
    return;
  }
  if (const HWND window = TbHwndFromPort(port); window != 0) ReleaseDC(window, dc);
}

// Each call overwrites the same region, IsRectVisible's calls included, so a caller must neither
// dispose of it nor count on it after another call.
TbRegion* GetCurrentVisibleRegion() {
  // Kept for the whole run: the painters ask for it row after row.
  static TbRegion* visible = TbRegionNew();
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr || port->visible == nullptr) {
    // No port means an empty region, so IsRectVisible then finds nothing visible.
    TbRegionClear(visible);
  } else {
    TbRegionCopy(port->visible, visible);
  }
  return visible;
}

bool IsRectVisible(const Rect* rect) { return TbRegionHitsRect(rect, GetCurrentVisibleRegion()); }

// Leaves the editor's port current and its rectangle in gScratchRect; a caller that needs the
// earlier ones must save them.
void ClipToNoteEditorWindow() {
  if (gGraphicEditorWindow == nullptr || gGraphicEditorWindow->port == nullptr) return;
  SetPortToWindow(gGraphicEditorWindow);
  CopyPortRectToScratch(gGraphicEditorWindow);
  TbClipRectSet(&gScratchRect);
}

void GetNoteEditorFullRect(Rect* out) { GetWindowPortRect(gGraphicEditorWindow, out); }

void GetNoteEditorContentRect(Rect* out) {
  GetNoteEditorFullRect(out);
  if ((GetStyleByte(kStyleOptions) & kStyleOptionCustomScrollBars) == 0) return;
  out->right -= gScrollBarWidth;
  out->bottom -= gScrollBarWidth;
}

int16_t GetNoteEditorRight() {
  Rect r{0, 0, 0, 0};
  GetNoteEditorFullRect(&r);
  return r.right;
}
