/*
 * Turns a stored 'cicn' record into an icon that owns its pixels and mask, and draws it scaled
 * into the current port. Both arrays share one row-by-row index, so drawing tests the mask and
 * fetches the colour with the same number.
 */
#include "platform/draw/color_icon.h"

#include <new>

#include "platform/draw/compose.h"
#include "platform/draw/pixpat.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"

OSErr TbColorIconFromRecord(const uint8_t* data, size_t size, TbColorIcon** out) {
  ColorIcon record;
  if (OSErr status = ParseColorIcon(data, size, &record)) return status;
  TbColorIcon icon{};
  if (!TbPixMapDecode(data, size, record.map, record.pixels, record.colors, &icon.pixels)) return kErrResourceBadFormat;
  icon.width = record.map.bounds.right - record.map.bounds.left;
  icon.height = record.map.bounds.bottom - record.map.bounds.top;
  icon.mask.assign(icon.pixels.size(), 1);
  const BitMapInfo& maskMap = record.maskMap;
  // Only the low 14 bits count as the row length; at zero the ones assigned above stay.
  const uint32_t maskRowBytes = maskMap.rowBytes & 0x3FFF;
  if (maskRowBytes != 0) {
    if (maskMap.bounds.right - maskMap.bounds.left != icon.width ||
        maskMap.bounds.bottom - maskMap.bounds.top != icon.height)
      return kErrResourceBadFormat;
    for (int32_t y = 0; y < icon.height; ++y) {
      const uint8_t* row = data + record.mask.offset + size_t(y) * maskRowBytes;
      // Bits run from the high end of each byte: x = 10 reads byte 1, shifted right by 5.
      for (int32_t x = 0; x < icon.width; ++x)
        icon.mask[size_t(y) * size_t(icon.width) + size_t(x)] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  // Moved to the heap only after all checks, so no earlier return has an icon to free.
  auto* made = new (std::nothrow) TbColorIcon(std::move(icon));
  if (made == nullptr) return kErrMemFull;
  *out = made;
  return noErr;
}

TbColorIcon* TbColorIconGet(int16_t id) {
  Handle resource = TbResourceGet(FourCC("cicn"), id);
  if (resource == 0) return nullptr;
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  TbColorIcon* icon = nullptr;
  if (data == nullptr || TbColorIconFromRecord(data, size_t(size), &icon) != noErr) icon = nullptr;
  // Released only after decoding, which reads the resource's bytes through data.
  TbResourceRelease(resource);
  return icon;
}

void TbColorIconDispose(TbColorIcon* icon) { delete icon; }

void TbColorIconPlot(const Rect* rect, const TbColorIcon* icon) {
  if (icon == nullptr) return;
  // A 32-pixel-wide icon in an unclipped 64-pixel-wide rectangle takes column 5 from 5 * 32 / 64 =
  // 2.
  PlotScaled(rect, icon->width, icon->height, [icon](uint32_t& pixel, size_t at) {
    if (icon->mask[at]) pixel = 0xFF000000u | icon->pixels[at];
  });
}
