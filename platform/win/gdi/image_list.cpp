// Each image is a pair of the layer's own bitmaps: its colours, with the
// pixels its mask leaves out made black, and a 1-bit mask that is white
// where the image is left out. Drawing is the classic pair of blits (the
// mask ANDed into the target, then the colours ORed onto it), so an image
// goes through the context's origin and clip like any other bitmap, and
// the caller's bitmaps are only read.
#include "platform/win/gdi/image_list.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/draw/surface.h"

namespace {

constexpr HIMAGELIST kFirstImageList = 0x03000000;
constexpr uint32_t kRgbBits = 0x00FFFFFF;

struct Image {
  HBITMAP colours = 0, mask = 0;
};

struct ImageList {
  int32_t cx = 0, cy = 0;
  UINT flags = 0;
  std::vector<Image> images;
  HDC blitter = 0;  // a memory context the images are selected into to be drawn
};

std::map<HIMAGELIST, ImageList>& ImageLists() {
  static std::map<HIMAGELIST, ImageList> lists;
  return lists;
}

HIMAGELIST gNextImageList = kFirstImageList;

ImageList* FindImageList(HIMAGELIST handle) {
  const auto it = ImageLists().find(handle);
  return it == ImageLists().end() ? nullptr : &it->second;
}

void FreeImageList(const Image& image) {
  DeleteObject(image.colours);
  DeleteObject(image.mask);
}

// Cuts the bitmap into images; leftOut(x, y, rgb) tells, in a masked list,
// whether the bitmap's pixel at x, y (0xRRGGBB) is left out.
template <typename LeftOut>
int32_t AddImages(HIMAGELIST handle, HBITMAP bitmap, const LeftOut& leftOut) {
  ImageList* list = FindImageList(handle);
  DrawSurface* source = GdiBitmapSurface(bitmap);
  if (list == nullptr || source == nullptr) return -1;
  const int32_t cx = list->cx, cy = list->cy;
  const int32_t count = DrawSurfaceWidth(source) / cx;
  const int32_t rows = std::min(cy, DrawSurfaceHeight(source));
  const bool masked = (list->flags & ILC_MASK) != 0;
  const size_t maskStride = size_t((cx + 15) / 16 * 2);  // 1-bit rows padded to 16 bits
  const auto first = int32_t(list->images.size());
  for (int32_t n = 0; n < count; ++n) {
    std::vector<uint8_t> colours(size_t(cx) * size_t(cy) * 4, 0), mask(maskStride * size_t(cy), 0);
    for (int32_t y = 0; y < cy; ++y) {
      for (int32_t x = 0; x < cx; ++x) {
        const int32_t sourceX = n * cx + x;
        const uint32_t rgb = y < rows ? DrawSurfacePixel(source, sourceX, y) & kRgbBits : 0;
        // Rows below a short bitmap are no part of the image.
        if (masked && (y >= rows || leftOut(sourceX, y, rgb))) {
          mask[size_t(y) * maskStride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
          continue;
        }
        uint8_t* pixel = &colours[(size_t(y) * size_t(cx) + size_t(x)) * 4];
        pixel[0] = uint8_t(rgb), pixel[1] = uint8_t(rgb >> 8), pixel[2] = uint8_t(rgb >> 16);
      }
    }
    const Image image{CreateBitmap(cx, cy, 1, 32, colours.data()), CreateBitmap(cx, cy, 1, 1, mask.data())};
    if (image.colours == 0 || image.mask == 0) {
      FreeImageList(image);
      break;
    }
    list->images.push_back(image);
  }
  return int32_t(list->images.size()) > first ? first : -1;
}

}  // namespace

// The images live in a vector, which grows by itself: the grow count is not needed.
HIMAGELIST ImageList_Create(int32_t cx, int32_t cy, UINT flags, int32_t initial, int32_t /*grow*/) {
  if (cx <= 0 || cy <= 0) return 0;
  ImageList list;
  list.cx = cx;
  list.cy = cy;
  list.flags = flags;
  list.images.reserve(size_t(std::max(0, std::min(initial, 1024))));
  const HIMAGELIST handle = gNextImageList++;
  ImageLists()[handle] = std::move(list);
  return handle;
}

bool ImageList_Destroy(HIMAGELIST handle) {
  ImageList* list = FindImageList(handle);
  if (list == nullptr) return false;
  for (const Image& image : list->images) FreeImageList(image);
  if (list->blitter != 0) DeleteDC(list->blitter);
  ImageLists().erase(handle);
  return true;
}

int32_t ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  DrawSurface* maskPixels = mask == 0 ? nullptr : GdiBitmapSurface(mask);
  return AddImages(list, image, [maskPixels](int32_t x, int32_t y, uint32_t) {
    return maskPixels != nullptr && (DrawSurfacePixel(maskPixels, x, y) & kRgbBits) == kRgbBits;
  });
}

int32_t ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
  return AddImages(list, image, [maskColor](int32_t, int32_t, uint32_t rgb) {
    return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)) == maskColor;
  });
}

int32_t ImageList_GetImageCount(HIMAGELIST handle) {
  const ImageList* list = FindImageList(handle);
  return list == nullptr ? 0 : int32_t(list->images.size());
}

bool ImageList_GetIconSize(HIMAGELIST handle, int32_t* cx, int32_t* cy) {
  const ImageList* list = FindImageList(handle);
  if (list == nullptr || cx == nullptr || cy == nullptr) return false;
  *cx = list->cx;
  *cy = list->cy;
  return true;
}

bool ImageList_Draw(HIMAGELIST handle, int32_t index, HDC dc, int32_t x, int32_t y, UINT style) {
  ImageList* list = FindImageList(handle);
  if (list == nullptr || index < 0 || index >= int32_t(list->images.size())) return false;
  if (list->blitter == 0) list->blitter = CreateCompatibleDC(0);
  const Image& image = list->images[size_t(index)];
  const HDC blitter = list->blitter;
  const HGDIOBJ previous = SelectObject(blitter, image.mask);
  bool drawn;
  if (style & ILD_MASK) {
    drawn = BitBlt(dc, x, y, list->cx, list->cy, blitter, 0, 0, SRCCOPY);
  } else if (list->flags & ILC_MASK) {
    drawn = BitBlt(dc, x, y, list->cx, list->cy, blitter, 0, 0, SRCAND);
    SelectObject(blitter, image.colours);
    drawn = drawn && BitBlt(dc, x, y, list->cx, list->cy, blitter, 0, 0, SRCPAINT);
  } else {
    SelectObject(blitter, image.colours);
    drawn = BitBlt(dc, x, y, list->cx, list->cy, blitter, 0, 0, SRCCOPY);
  }
  SelectObject(blitter, previous);
  return drawn;
}

bool ImageList_Remove(HIMAGELIST handle, int32_t index) {
  ImageList* list = FindImageList(handle);
  if (list == nullptr || index < -1 || index >= int32_t(list->images.size())) return false;
  if (index == -1) {
    for (const Image& image : list->images) FreeImageList(image);
    list->images.clear();
    return true;
  }
  FreeImageList(list->images[size_t(index)]);
  list->images.erase(list->images.begin() + index);
  return true;
}
