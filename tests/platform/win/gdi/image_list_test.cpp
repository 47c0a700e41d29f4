// Image lists: a strip bitmap cut into images, masks made from a colour or
// given as a bitmap, images drawn through a context with pixel probes, and
// the handles and bitmaps refused.
#include "platform/win/gdi/image_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/gdi/gdi.h"

namespace {

// Images: a strip of solid squares on white, each with a one-pixel white
// border that the mask colour leaves out.
constexpr int32_t kImageWidth = 13, kImageHeight = 18;
const COLORREF kImageColours[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220)};

// Cuts out nothing itself: it lays the images side by side in one bitmap, 39 by 18 pixels for
// three. The bytes start at 0xFF, so what the loops skip stays opaque white. The caller deletes
// the bitmap.
HBITMAP StripBitmap(int32_t images) {
  std::vector<uint8_t> bits(size_t(images * kImageWidth) * kImageHeight * 4, 0xFF);
  for (int32_t y = 1; y < kImageHeight - 1; ++y) {
    for (int32_t x = 0; x < images * kImageWidth; ++x) {
      // Columns 0 and 12 of an image stay white, so two white columns part neighbours: x = 12 ends
      // the first image and x = 13 begins the second.
      if (x % kImageWidth == 0 || x % kImageWidth == kImageWidth - 1) continue;
      // The colours repeat after three images; x = 30 gives 30 / 13 = 2, the blue one.
      const COLORREF colour = kImageColours[x / kImageWidth % 3];
      uint8_t* pixel = &bits[(size_t(y) * size_t(images * kImageWidth) + size_t(x)) * 4];
      // A 32-bit pixel is stored blue first, then green and red; the fourth byte keeps its 0xFF.
      pixel[0] = GetBValue(colour), pixel[1] = GetGValue(colour), pixel[2] = GetRValue(colour);
    }
  }
  return CreateBitmap(images * kImageWidth, kImageHeight, 1, 32, bits.data());
}

// A COLORREF has red in its low byte while the probed pixels have it in bits 16 to 23, so RGB(200,
// 0, 0), which is 0x0000C8, becomes 0xFFC80000.
uint32_t Argb(COLORREF colour) {
  return 0xFF000000u | uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// A grey canvas in a memory context to draw images on.
struct Canvas {
  Canvas() : dc(CreateCompatibleDC(0)), bitmap(CreateCompatibleBitmap(0, 40, 40)) {
    SelectObject(dc, bitmap);
    const HBRUSH grey = CreateSolidBrush(RGB(90, 90, 90));
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
  }
  ~Canvas() {
    // The context goes first, since GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Reads the bitmap's own surface rather than asking the context, so a probe sees what was really
  // stored.
  uint32_t At(int32_t x, int32_t y) const { return DrawSurfacePixel(GdiBitmapSurface(bitmap), x, y); }
  HDC dc;
  HBITMAP bitmap;
};

// The canvas brush as a probed pixel: 90 is 0x5A.
constexpr uint32_t kGrey = 0xFF5A5A5A;

TEST(ImageLists, AStripAddsItsImagesWhichDrawThroughTheirMasks) {
  // Compared again at the end, so a list, strip or canvas left behind by the steps between fails
  // the test.
  const uint32_t objects = GdiObjectCount();
  const HIMAGELIST masked = ImageList_Create(kImageWidth, kImageHeight, ILC_COLOR24 | ILC_MASK, 18, 2);
  // Created with room for no images, so adding the strip has to make it grow.
  const HIMAGELIST plain = ImageList_Create(kImageWidth, kImageHeight, ILC_COLOR32, 0, 1);
  const HBITMAP strip = StripBitmap(3);
  EXPECT_EQ(ImageList_AddMasked(masked, strip, RGB(255, 255, 255)), 0);
  // An add returns the index of its first new image; the second strip therefore starts at 3 and
  // its blue image is number 5.
  EXPECT_EQ(ImageList_AddMasked(masked, strip, RGB(255, 255, 255)), 3);
  EXPECT_EQ(ImageList_Add(plain, strip, 0), 0);
  EXPECT_EQ(ImageList_GetImageCount(masked), 6);
  EXPECT_EQ(ImageList_GetImageCount(plain), 3);
  int32_t cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(masked, &cx, &cy));
  EXPECT_EQ(cx, kImageWidth);
  EXPECT_EQ(cy, kImageHeight);

  struct Probe {
    const char* name;
    HIMAGELIST list;
    int32_t index;
    UINT style;
    uint32_t inside, border;
  };
  // Through a mask the border keeps the canvas grey, without one it is painted white. Drawing the
  // mask itself shows black where the image is opaque and white where it is transparent.
  const Probe probes[] = {
      {"masked, normal", masked, 1, ILD_NORMAL, Argb(kImageColours[1]), kGrey},
      {"masked, transparent", masked, 5, ILD_TRANSPARENT, Argb(kImageColours[2]), kGrey},
      {"masked, its mask", masked, 0, ILD_MASK, 0xFF000000, 0xFFFFFFFF},
      {"unmasked draws every pixel", plain, 2, ILD_TRANSPARENT, Argb(kImageColours[2]), 0xFFFFFFFF},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    Canvas canvas;
    ASSERT_TRUE(ImageList_Draw(probe.list, probe.index, canvas.dc, 10, 5, probe.style));
    // The image's corner is at (10, 5), so this is its pixel (6, 9), well inside the square; the
    // next two probes hit its left column and its top row.
    EXPECT_EQ(canvas.At(10 + 6, 5 + 9), probe.inside);
    EXPECT_EQ(canvas.At(10, 5 + 9), probe.border);
    EXPECT_EQ(canvas.At(10 + 6, 5), probe.border);
    EXPECT_EQ(canvas.At(9, 5 + 9), kGrey);                 // left of the image
    EXPECT_EQ(canvas.At(10 + 6, 5 + kImageHeight), kGrey);  // below it
  }

  // Removing one moves the later ones down; -1 empties the list.
  ASSERT_TRUE(ImageList_Remove(masked, 0));
  EXPECT_EQ(ImageList_GetImageCount(masked), 5);
  {
    Canvas canvas;
    ImageList_Draw(masked, 0, canvas.dc, 0, 0, ILD_NORMAL);
    // The red image is gone, so index 0 now draws the green one that was at 1.
    EXPECT_EQ(canvas.At(6, 9), Argb(kImageColours[1]));
  }
  ASSERT_TRUE(ImageList_Remove(masked, -1));
  EXPECT_EQ(ImageList_GetImageCount(masked), 0);
  EXPECT_TRUE(ImageList_Destroy(masked));
  EXPECT_TRUE(ImageList_Destroy(plain));
  DeleteObject(strip);
  EXPECT_EQ(GdiObjectCount(), objects);
}

TEST(ImageLists, WhatCannotBeUsedIsRefused) {
  const HIMAGELIST list = ImageList_Create(kImageWidth, kImageHeight, ILC_MASK, 1, 1);
  // One pixel narrower than an image, so not even one can be cut from it.
  const HBITMAP narrow = CreateCompatibleBitmap(0, kImageWidth - 1, kImageHeight);
  const HBITMAP strip = StripBitmap(2);
  const HBITMAP mask = CreateBitmap(2 * kImageWidth, kImageHeight, 1, 1, nullptr);  // all black: all opaque
  EXPECT_EQ(ImageList_Create(0, 18, ILC_MASK, 1, 1), 0u);
  EXPECT_EQ(ImageList_Add(list, narrow, 0), -1);
  EXPECT_EQ(ImageList_Add(list, 0, 0), -1);
  EXPECT_EQ(ImageList_Add(0, strip, 0), -1);
  // Index 0 shows that the refused adds before it left nothing in the list.
  EXPECT_EQ(ImageList_Add(list, strip, mask), 0);
  Canvas canvas;
  EXPECT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_EQ(canvas.At(0, 9), 0xFFFFFFFF);  // the white border, kept by the black mask
  // The strip held two images, so 2 is the first index past the end.
  EXPECT_FALSE(ImageList_Draw(list, 2, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list, -1, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Remove(list, 5));
  EXPECT_FALSE(ImageList_GetIconSize(list + 1, nullptr, nullptr));
  EXPECT_TRUE(ImageList_Destroy(list));
  // The handle is dead after the first destroy, and a second destroy or a draw with it has to
  // report failure.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL));
  DeleteObject(narrow);
  DeleteObject(strip);
  DeleteObject(mask);
}

}  // namespace
