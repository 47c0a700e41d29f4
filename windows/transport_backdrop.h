// The Transport window's backdrop, its picture with every control on, and
// the control column, rendered whenever a colour scheme is applied and
// copied to the window when it paints. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/color_icon.h"
#include "platform/draw/port.h"
#include "platform/types.h"

// Style-record fields: the backdrop picture, the column's fader icon and
// track icon, the pan icon, the column picture, and the pictures of the
// column's lower parts.
constexpr uint16_t kStyleTransportBackdrop = 4;
constexpr uint16_t kStyleFaderIcon = 32;
constexpr uint16_t kStyleFaderTrackIcon = 34;
constexpr uint16_t kStylePanIcon = 40;
constexpr uint16_t kStyleColumnPicture = 44;
constexpr uint16_t kStyleColumnPart52 = 52;
constexpr uint16_t kStyleColumnPart56 = 56;
constexpr uint16_t kStyleColumnOptions = 58;  // bit 0: the style places the fader
constexpr uint16_t kStyleFaderRect = 144;
constexpr uint16_t kStyleBackdropShift = 618;
// The picture the control column is rendered from, and the bitmaps drawn on
// the backdrop beside the tempo.
constexpr int16_t kTransportColumnPicture = 140;
constexpr int16_t kBackdropBitmapShade = 147;
constexpr int16_t kBackdropBitmapMark = 136;

extern TbPort* gTransportBackdrop;
// The transport's picture with every control on, rendered with the
// backdrop; null when the scheme has none.
extern TbPort* gTransportOnLook;
extern TbPort* gTransportColumn;
extern Rect gTransportColumnRect;
extern Rect gTransportPictureRect;
// The control column's layout.
extern int16_t gColumnItemWidth;
extern TbColorIcon* gFaderIcon;
extern Rect gFaderIconRect;
extern int16_t gFaderSpan;
extern int16_t gFaderStart;
// Width and height of the pan icon, then of the pictures of fields 52 and 56.
extern int16_t gColumnPartSizes[6];

// The backdrop into gScratchRect of the current port, then the clip to the
// Transport window.
void DrawTransportBackdrop();
// The part of the column lying at gScratchRect's offset, into gScratchRect.
void DrawTransportColumnPart();
// Renders the backdrop and the column from the applied style and lays out
// the column (a scheme being applied).
void LayoutToolBar();
void RenderTransportColumn(int16_t faderTrackIcon, int16_t panIcon);
// Writes the column's item rectangles into the style record (fields 64 to
// 152), unless the style places the fader itself.
void LayoutColumnItems();
// Places the fader icon in the column from its size.
void PlaceFaderIcon();
// Loads colour icon id, draws it into gScratchRect and frees it.
void DrawColorIconInScratch(int16_t id);
// gScratchRect = the icon cell at (h, v) of the column.
void SetIconCellRect(int16_t h, int16_t v);
// A lamp: an oval in gScratchRect shaded in scheme colours 19 to 21.
void DrawLampOval();
