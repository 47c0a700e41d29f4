// Bitmaps from the program's resources. The image is decoded once per call
// into a new bitmap the caller owns (DeleteObject), as LoadBitmap does.
#include <vector>

#include "platform/draw/picture.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/gdi/gdi.h"

namespace {

// Over white, as the resource's image would show on a plain face.
uint8_t OverWhite(uint32_t channel, uint32_t alpha) { return uint8_t((channel * alpha + 255 * (255 - alpha)) / 255); }

}  // namespace

HBITMAP LoadBitmap(HINSTANCE instance, uintptr_t name) {
  if (instance == 0 || name > 0xFFFF) return 0;
  const Handle resource = TbResourceGet(ResType(kBitmapResourceType), int16_t(uint16_t(name)));
  if (resource == 0) return 0;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  TbImage* image = nullptr;
  if (bytes == nullptr || TbImageFromPng(bytes, size_t(size), &image) != 0) return 0;
  // Blue, green, red and a spare byte per pixel, as CreateBitmap takes them.
  std::vector<uint8_t> bits(image->pixels.size() * 4);
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    const uint32_t pixel = image->pixels[i], alpha = pixel >> 24;
    bits[i * 4] = OverWhite(pixel & 0xFF, alpha);
    bits[i * 4 + 1] = OverWhite((pixel >> 8) & 0xFF, alpha);
    bits[i * 4 + 2] = OverWhite((pixel >> 16) & 0xFF, alpha);
  }
  const HBITMAP bitmap = CreateBitmap(image->width, image->height, 1, 32, bits.data());
  TbImageDispose(image);
  return bitmap;
}

uintptr_t LoadImage(HINSTANCE instance, uintptr_t name, UINT type, int32_t width, int32_t height, UINT /*flags*/) {
  if (type != IMAGE_BITMAP) return 0;
  const HBITMAP bitmap = LoadBitmap(instance, name);
  if (bitmap == 0 || width <= 0 || height <= 0) return bitmap;
  const HDC source = CreateCompatibleDC(0), target = CreateCompatibleDC(0);
  const HBITMAP scaled = CreateCompatibleBitmap(target, width, height);
  const HGDIOBJ oldSource = SelectObject(source, bitmap), oldTarget = SelectObject(target, scaled);
  BITMAP natural{};
  GetObject(bitmap, sizeof natural, &natural);
  StretchBlt(target, 0, 0, width, height, source, 0, 0, natural.bmWidth, natural.bmHeight, SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  DeleteObject(bitmap);
  return scaled;
}
