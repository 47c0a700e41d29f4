// The backdrop and the control column are rendered once per scheme into
// offscreen worlds, so that a paint only copies pixels.
#include "windows/transport_backdrop.h"

#include <algorithm>
#include <iterator>

#include "core/win32_helpers.h"
#include "platform/bytes.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "ui/bitmaps.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/picture_offscreens.h"
#include "ui/toolkit/style_pictures.h"
#include "windows/transport_layout.h"
#include "ui/window_panes.h"
#include "ui/window_size_limits.h"

// Prepares the Transport pictures when a style is applied and draws them at paint time.
// LayoutToolBar drives the preparation: it renders the offscreen worlds, loads the fader icon,
// then settles the column's size, item rectangles and fader position, leaving them in these
// globals and in the style record. Order matters there, because the item layout reads
// gColumnItemWidth and gFaderIcon, and the fader placement reads the column height and gFaderSpan.
// The drawing functions take their target area from gScratchRect, which several helpers here also
// overwrite.
TbPort* gTransportBackdrop = nullptr;
TbPort* gTransportOnLook = nullptr;
TbPort* gTransportColumn = nullptr;
Rect gTransportColumnRect = {0, 0, 0, 0};
Rect gTransportPictureRect = {0, 0, 0, 0};
int16_t gColumnItemWidth = 35;
TbColorIcon* gFaderIcon = nullptr;
Rect gFaderIconRect = {0, 0, 0, 0};
// LayoutToolBar puts this back to 94 on each run; PlaceFaderIcon then reduces it, or
// TakeStyleFaderRect replaces it with the width of the style's rectangle.
int16_t gFaderSpan = 94;
int16_t gFaderStart = 7;
int16_t gColumnPartSizes[6] = {};

namespace {

constexpr int16_t kDefaultColumnItemWidth = 35;
constexpr int16_t kDefaultColumnHeight = 259;
constexpr int16_t kDefaultFaderSpan = 94;
constexpr int16_t kDefaultFaderStart = 7;
constexpr int16_t kShadeColor = 64;
constexpr int16_t kMarkColor = 52;
constexpr int16_t kLampColors[] = {19, 20, 21};
// Compared with red, green and blue added together, so a grey of 15000 per channel (45000) counts
// as dark and one of 16000 (48000) does not.
constexpr int32_t kDarkLampSum = 47000;
constexpr int32_t kLampDarkening = 15000;
constexpr int16_t kColumnFrameColor = 21;
constexpr int16_t kColumnCellColor = 19;
constexpr int16_t kColumnCells = 7;
constexpr int16_t kColumnCellStep = 16;
constexpr uint8_t kColumnStylePlacesFader = 0x01;
// The pan icon's size when the style has none.
constexpr int16_t kDefaultPanWidth = 37, kDefaultPanHeight = 33;
constexpr int16_t kDefaultPart52Height = 131;
// The column's items: six cells of 14 pixels every 16, a narrower pair
// after a gap, one further down and the row of the lane tabs.
constexpr uint16_t kColumnCellFields[] = {64, 72, 80, 152, 88, 96};
constexpr uint16_t kColumnNarrowFields[] = {104, 112};
constexpr uint16_t kColumnLowField = 120, kColumnTabField = 128, kColumnLastField = 136;
constexpr int16_t kCellHeight = 14, kCellStep = 16, kNarrowInset = 11, kColumnGap = 6 + 9, kLowDrop = 48;
constexpr int16_t kFaderBesideTempo = 116;
// The lower parts of the column under the fader (pan icon and lamps).
constexpr int16_t kColumnLowerParts = 131;

int16_t Width(const Rect& r) { return int16_t(r.right - r.left); }
int16_t Height(const Rect& r) { return int16_t(r.bottom - r.top); }

// False when no scheme table is loaded, in which case out is left untouched.
bool CurrentSchemeColor(int16_t entry, TbRGBColor* out) {
  return gSchemeColorTable != 0 && SchemeColorAt(gSchemeColorTable, entry, out);
}

// When the scheme has no such colour the port keeps its present foreground colour, and drawing
// goes on with that.
void PaintWithSchemeColor(int16_t entry) {
  TbRGBColor color;
  if (CurrentSchemeColor(entry, &color)) TbColorForeSet(&color);
}

// The bounds of style picture id; false when it is missing.
bool StylePictureBounds(int16_t id, Rect* out) {
  // Id 0 in a style field means no picture, so it is not looked up. A picture without a positive
  // width also counts as missing.
  const Handle picture = id == 0 ? 0 : GetStylePicture(id);
  return picture != 0 && GetPictureBoundsAuto(picture, out) == noErr && Width(*out) > 0;
}

// The column picture of the style gives the column's size.
void TakeColumnPicture() {
  Rect bounds{0, 0, 0, 0};
  if (!StylePictureBounds(GetStyleWord(kStyleColumnPicture), &bounds)) return;
  gColumnHeight = Height(bounds);
  // Has to happen before LayoutColumnItems, which derives the right edges of the items from this
  // width.
  if (Width(bounds) > 0) gColumnItemWidth = Width(bounds);
  // If rendering fails the style's field is cleared, so later readers of the record see a style
  // without a column picture. The size taken from the picture's bounds stays in force.
  if (RenderPictureOffscreen(&gTransportColumn, &gTransportColumnRect, GetStyleWord(kStyleColumnPicture)) != noErr)
    StoreField<int16_t>(gStyle, kStyleColumnPicture, 0);
}

void TakeStyleFaderRect() {
  gFaderIconRect = StyleRect(kStyleFaderRect);
  gFaderSpan = Width(gFaderIconRect);
}

Rect Lowered(Rect r, int16_t by) {
  r.top = int16_t(r.top + by);
  r.bottom = int16_t(r.bottom + by);
  return r;
}

// Fills three width and height pairs. Each starts from a default that is replaced only when the
// style has a usable icon or picture: 37 by 33 for the pan icon, 0 by 131 for field 52.
void MeasureColumnParts() {
  gColumnPartSizes[0] = kDefaultPanWidth;
  gColumnPartSizes[1] = kDefaultPanHeight;
  if (TbColorIcon* pan = TbColorIconGet(GetStyleWord(kStylePanIcon)); pan != nullptr) {
    gColumnPartSizes[0] = int16_t(pan->width);
    gColumnPartSizes[1] = int16_t(pan->height);
    TbColorIconDispose(pan);
  }
  Rect part{0, 0, 0, 0};
  gColumnPartSizes[2] = 0;
  gColumnPartSizes[3] = kDefaultPart52Height;
  if (StylePictureBounds(GetStyleWord(kStyleColumnPart52), &part)) {
    gColumnPartSizes[2] = Width(part);
    gColumnPartSizes[3] = Height(part);
  }
  // The field 56 pair falls back to the pan icon's size as measured above, so the pan icon has to
  // be measured first.
  gColumnPartSizes[4] = gColumnPartSizes[0];
  gColumnPartSizes[5] = gColumnPartSizes[1];
  if (StylePictureBounds(GetStyleWord(kStyleColumnPart56), &part)) {
    gColumnPartSizes[4] = Width(part);
    gColumnPartSizes[5] = Height(part);
  }
}

}  // namespace

void DrawTransportBackdrop() {
  TbPort* const port = TbPortCurrentGet();
  if (port == nullptr) return;
  if (gTransportBackdrop != nullptr) {
    // The same rectangle serves as source and destination, so backdrop and window share
    // coordinates. Cutting it to the world's bounds keeps the copy within the rendered pixels.
    Rect part = gScratchRect;
    if (TbRectIntersect(&part, &gTransportBackdrop->portRect, &part))
      CopyOffscreenPart(gTransportBackdrop, &part, &part, nullptr);
  } else if (const Handle picture = GetStylePicture(GetTransportPictureIds().background); picture != 0) {
    Rect frame{0, 0, 0, 0};
    GetPictureBoundsAuto(picture, &frame);
    // Without a rendered world the whole picture is drawn at its own bounds, and the clip limits
    // the result to the requested area.
    TbClipRectSet(&gScratchRect);
    DrawPictureGuarded(picture, &frame);
  }
  // Replaces the narrow clip set by the fallback above, which would otherwise cut off whatever is
  // drawn next.
  ClipToTransportWindow();
}

void DrawTransportColumnPart() {
  CopyOffscreenPart(gTransportColumn, &gScratchRect, &gScratchRect, nullptr);
}

void LayoutToolBar() {
  // Put back near the end, so the caller's port is current again after the offscreen rendering.
  TbPort* const savedPort = TbPortCurrentGet();
  int16_t backdrop = GetStyleWord(kStyleTransportBackdrop);
  if (backdrop == 0) backdrop = GetTransportPictureIds().background;
  if (RenderPictureOffscreen(&gTransportBackdrop, &gTransportPictureRect, backdrop) != noErr) {
    if (gTransportBackdrop != nullptr) TbOffscreenDispose(gTransportBackdrop);
    // Null is what sends DrawTransportBackdrop to its fallback of drawing the picture directly.
    gTransportBackdrop = nullptr;
  } else if ((gDrawFlags & kDrawFlagNoBackdrop) == 0) {
    // The shade and the mark become part of the offscreen backdrop, so a paint copies them along
    // with it.
    Rect at = GetTransportItemRect(kTransportItemTempoDisplay);
    at.left = int16_t(at.left + GetStyleWord(kStyleBackdropShift));
    PaintWithSchemeColor(kShadeColor);
    DrawBitmapResource(gTransportBackdrop, at.left, at.top, kBackdropBitmapShade);
    PaintWithSchemeColor(kMarkColor);
    DrawBitmapResource(gTransportBackdrop, at.left, at.top, kBackdropBitmapMark);
  }
  Rect onBounds{0, 0, 0, 0};
  if (RenderPictureOffscreen(&gTransportOnLook, &onBounds, GetTransportPictureIds().on) != noErr &&
      gTransportOnLook != nullptr) {
    TbOffscreenDispose(gTransportOnLook);
    gTransportOnLook = nullptr;
  }
  // Every run starts from the defaults, because the steps below change only some of these values
  // and PlaceFaderIcon subtracts from the span it finds; without the reset the span would shrink
  // with each scheme applied.
  gColumnItemWidth = kDefaultColumnItemWidth;
  gColumnHeight = kDefaultColumnHeight;
  gFaderStart = kDefaultFaderStart;
  gFaderSpan = kDefaultFaderSpan;
  if (gFaderIcon != nullptr) TbColorIconDispose(gFaderIcon);
  // Loaded before the items are laid out, since LayoutColumnItems chooses the arrangement of the
  // lane tabs by whether this icon exists.
  gFaderIcon = TbColorIconGet(GetStyleWord(kStyleFaderIcon));
  const bool stylePlacesFader = (GetStyleByte(kStyleColumnOptions) & kColumnStylePlacesFader) != 0;
  // A track icon takes precedence over a column picture. With neither, the column's world and the
  // item rectangles are not touched.
  if (GetStyleWord(kStyleFaderTrackIcon) != 0) {
    LayoutColumnItems();
    RenderTransportColumn(GetStyleWord(kStyleFaderTrackIcon), GetStyleWord(kStylePanIcon));
    if (stylePlacesFader) {
      TakeStyleFaderRect();
    } else {
      PlaceFaderIcon();
    }
  } else if (GetStyleWord(kStyleColumnPicture) != 0) {
    TakeColumnPicture();
    if (stylePlacesFader) {
      TakeStyleFaderRect();
      // With a style-placed fader this call only centres the icon within the rectangle just taken,
      // setting gFaderStart.
      PlaceFaderIcon();
    } else {
      // Only the horizontal extent is set here: the fader ends 116 pixels right of the tempo
      // column and is gFaderSpan wide.
      gFaderIconRect.right = int16_t(GetTempoColumnPosition() + kFaderBesideTempo);
      gFaderIconRect.left = int16_t(gFaderIconRect.right - gFaderSpan);
      LayoutColumnItems();
    }
  }
  MeasureColumnParts();
  TbPortCurrentSet(savedPort);
  // The Mixer's fixed height follows the column just laid out.
  FitMixerWindowHeight();
}

void LayoutColumnItems() {
  if ((GetStyleByte(kStyleColumnOptions) & kColumnStylePlacesFader) != 0) return;
  const int16_t rowHeight = gListRowHeight;
  // A list row lower than 14 pixels trims the cell from the top and keeps its bottom: a row height
  // of 12 gives top 2 and bottom 14.
  Rect cell{int16_t(rowHeight < kCellHeight ? kCellHeight - rowHeight : 0), 0, kCellHeight, gColumnItemWidth};
  Rect fifth = cell, last = cell;
  // With the default width the cell bottoms fall at 14, 30, 46, 62, 78 and 94. The fourth cell
  // goes to field 152, out of numeric order, so the order of the table matters.
  for (size_t i = 0; i < std::size(kColumnCellFields); ++i) {
    PutStyleRect(kColumnCellFields[i], cell);
    if (i == 4) fifth = cell;
    last = cell;
    cell = Lowered(cell, kCellStep);
  }
  // Continuing the example, the narrow pair spans 109 to 123 and 125 to 139, from x 11 to 24 in a
  // column 35 wide.
  Rect narrow{int16_t(last.bottom + kColumnGap), kNarrowInset, int16_t(last.bottom + kColumnGap + kCellHeight),
              int16_t(gColumnItemWidth - kNarrowInset)};
  for (uint16_t field : kColumnNarrowFields) {
    PutStyleRect(field, narrow);
    last = narrow;
    narrow = Lowered(narrow, kCellStep);
  }
  // Measured from the fifth cell, not from the narrow pair: its bottom of 78 becomes 126.
  PutStyleRect(kColumnLowField, Lowered(fifth, kLowDrop));
  // The lane tabs: two side by side beside a fader icon, else one above the
  // other across the column.
  const bool halves = gFaderIcon != nullptr;
  // In the example the tabs start at 154. Beside a fader icon they are 15 wide, at x 2 to 17 and
  // 17 to 32; otherwise they are 31 wide, at 154 to 170 and 179 to 195.
  const int16_t tabTop = int16_t(last.bottom + kColumnGap);
  const int16_t tabHeight = halves ? 13 : 16;
  const int16_t tabWidth = int16_t(halves ? gColumnItemWidth / 2 - 2 : gColumnItemWidth - 4);
  const Rect tab{tabTop, 2, int16_t(tabTop + tabHeight), int16_t(2 + tabWidth)};
  PutStyleRect(kColumnTabField, tab);
  PutStyleRect(kColumnLastField, halves ? Rect{tab.top, tab.right, tab.bottom, int16_t(tab.right + tabWidth)}
                                          : Lowered(tab, int16_t(tabHeight + 9)));
}

void PlaceFaderIcon() {
  // A fader icon without a size leaves the fader where it was rather than
  // ending the program.
  if (gFaderIcon == nullptr || gFaderIcon->width <= 0 || gFaderIcon->height <= 0) return;
  const auto w = int16_t(gFaderIcon->width), h = int16_t(gFaderIcon->height);
  if ((GetStyleByte(kStyleColumnOptions) & kColumnStylePlacesFader) != 0) {
    // The style's rectangle stays as it is; only the margin left of the centred icon is worked
    // out, so gFaderIconRect must already be set.
    gFaderStart = int16_t((Width(gFaderIconRect) - w) / 2);
    return;
  }
  // Centred across the column, its top where the column's lower parts end.
  const auto shift = int16_t((gColumnItemWidth - w) / 2);
  const auto top = int16_t(gColumnHeight - kColumnLowerParts);
  // For an icon 15 wide in the default column of 35 by 259, shift is 10 and top is 128, and the
  // span goes from 94 to 89.
  gFaderIconRect = Rect{top, shift, int16_t(top + h), int16_t(shift + w)};
  gFaderSpan = int16_t(std::max(0, gFaderSpan + shift - w));
  gFaderStart = gFaderIconRect.left;
}

// Draws the column's frame, seven outlined cells and an eighth place below them holding the pan
// icon, or a lamp when there is none. Overwrites gScratchRect.
void RenderTransportColumn(int16_t faderTrackIcon, int16_t panIcon) {
  if (RenderPictureOffscreen(&gTransportColumn, &gTransportColumnRect, kTransportColumnPicture) != noErr) return;
  Rect frame = gTransportColumnRect;
  PaintWithSchemeColor(kColumnFrameColor);
  TbRectFrame(&frame);
  TbRectInset(&frame, 1, 1);
  PaintWithSchemeColor(kColumnCellColor);
  for (int16_t i = 0; i < kColumnCells; ++i) {
    SetIconCellRect(frame.left, int16_t(frame.top + i * kColumnCellStep));
    TbRectFrame(&gScratchRect);
  }
  SetIconCellRect(frame.left, int16_t(frame.top + kColumnCells * kColumnCellStep));
  if (panIcon != 0) {
    DrawColorIconInScratch(panIcon);
  } else {
    DrawLampOval();
  }
  // An empty fader rectangle means no position is known yet, so the track icon is left out.
  if (faderTrackIcon != 0 && gFaderIconRect.right > gFaderIconRect.left) {
    gScratchRect = gFaderIconRect;
    DrawColorIconInScratch(faderTrackIcon);
  }
}

void DrawColorIconInScratch(int16_t id) {
  TbColorIcon* icon = TbColorIconGet(id);
  if (icon == nullptr) return;
  TbColorIconPlot(&gScratchRect, icon);
  TbColorIconDispose(icon);
}

void SetIconCellRect(int16_t h, int16_t v) {
  gScratchRect.top = int16_t(v + 1);
  gScratchRect.left = int16_t(h + 1);
  // Cells are 17 high but placed every 16, so neighbours share one line of border instead of
  // drawing a double one.
  gScratchRect.bottom = int16_t(gScratchRect.top + 17);
  gScratchRect.right = int16_t(h + 1 + gColumnItemWidth + 3);
}

void DrawLampOval() {
  // At two bits per pixel or fewer the shading is replaced by a plain outline.
  if (gScreenDepth <= 2) {
    TbOvalFrame(&gScratchRect);
    return;
  }
  TbRGBColor colors[3];
  for (int i = 0; i < 3; ++i) CurrentSchemeColor(kLampColors[i], &colors[i]);
  const TbRGBColor& middle = colors[1];
  if (int32_t(middle.red) + middle.green + middle.blue < kDarkLampSum) {
    // For a dark scheme the top edge takes the port's current foreground colour, read before the
    // painting below changes it, and the body the same colour less 15000 per channel, stopping at
    // 0: 20000 becomes 5000, 9000 becomes 0.
    TbColorForeGet(&colors[0]);
    colors[2] = colors[0];
    for (uint16_t* c : {&colors[2].red, &colors[2].green, &colors[2].blue})
      *c = uint16_t(*c > kLampDarkening ? *c - kLampDarkening : 0);
  }
  // Three ovals are painted over one another, each a pixel shorter than the last. The first stays
  // visible along the top edge, the second along the bottom edge, and the third fills the body, so
  // the order cannot change.
  Rect oval = gScratchRect;
  TbColorForeSet(&colors[0]);
  TbOvalPaint(&oval);
  ++oval.top;
  TbColorForeSet(&colors[1]);
  TbOvalPaint(&oval);
  --oval.bottom;
  TbColorForeSet(&colors[2]);
  TbOvalPaint(&oval);
}
