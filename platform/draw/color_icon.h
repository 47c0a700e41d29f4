// Colour icons: the image of a 'cicn' resource with its mask, drawn into a
// rectangle of the current port.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

struct TbColorIcon {
  int32_t width, height;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top first
  std::vector<uint8_t> mask;     // one byte a pixel: 1 where the icon draws
};

// An icon from the bytes of a 'cicn' as stored; the parser's status when the
// record is damaged (and *out untouched), kErrMemFull without memory. An
// icon without a mask draws everywhere; a mask of another size than the
// image is damage.
OSErr TbColorIconFromRecord(const uint8_t* data, size_t size, TbColorIcon** out);
// The 'cicn' of the id from the resource chain; null when it is missing or
// damaged.
TbColorIcon* TbColorIconGet(int16_t id);
void TbColorIconDispose(TbColorIcon* icon);
// Draws the icon scaled to the rectangle (local coordinates of the current
// port) through the port's clip and visible region; where the mask is clear
// the port's pixels stay.
void TbColorIconPlot(const Rect* rect, const TbColorIcon* icon);
