// Image lists: numbered images of one size, each with an optional mask,
// added from bitmaps and drawn into device contexts. An image list is a
// 32-bit handle like the layer's other objects; a strip bitmap n images
// wide adds n images. A list made with ILC_MASK draws only the pixels its
// masks leave opaque (its background colour is none, so ILD_NORMAL and
// ILD_TRANSPARENT draw alike); without ILC_MASK every pixel is drawn.
// Flags keep their published values. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

using HIMAGELIST = uint32_t;

constexpr UINT ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLOR4 = 0x0004, ILC_COLOR8 = 0x0008,
               ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018, ILC_COLOR32 = 0x0020;
// ILD_MASK draws the mask itself: black where the image is opaque, white
// elsewhere.
constexpr UINT ILD_NORMAL = 0x0000, ILD_TRANSPARENT = 0x0001, ILD_MASK = 0x0010;

// A list of cx x cy images; 0 for a size that is not positive. The
// initial and grow counts only reserve room.
HIMAGELIST ImageList_Create(int32_t cx, int32_t cy, UINT flags, int32_t initial, int32_t grow);
bool ImageList_Destroy(HIMAGELIST list);
// Adds the images of a bitmap, cut into cx-wide pieces from the left (a
// narrower rest is dropped); in a masked list a white pixel of the mask
// bitmap (0: none) leaves the image pixel out. Gives the index of the first
// image added, -1 when nothing was added.
int32_t ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same, the mask made of the pixels of the given colour.
int32_t ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
int32_t ImageList_GetImageCount(HIMAGELIST list);  // 0 for no list
bool ImageList_GetIconSize(HIMAGELIST list, int32_t* cx, int32_t* cy);
// Draws image index with its top-left at x, y (logical coordinates of the
// context), through the context's clip.
bool ImageList_Draw(HIMAGELIST list, int32_t index, HDC dc, int32_t x, int32_t y, UINT style);
// Removes one image (the later ones move down) or, for -1, every image.
bool ImageList_Remove(HIMAGELIST list, int32_t index);
