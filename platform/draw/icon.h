// Windows icons: the images of a 'KICO' icon directory (an .ico file held
// whole), each a PNG or a device-independent bitmap with its AND mask,
// decoded into images and drawn into a rectangle of the current port.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/draw/picture.h"
#include "platform/status.h"
#include "platform/types.h"

// The image of the directory that suits a square of `pixels`: the smallest
// at least that large, else the largest; of equal sizes the deepest. The
// parser's status for a damaged directory, kErrResourceBadFormat for an
// image that is neither a PNG nor an uncompressed bitmap of 1, 4, 8, 24 or
// 32 bits, kErrMemFull without memory; *out untouched on failure.
OSErr TbIconImageDecode(const uint8_t* data, size_t size, int32_t pixels, TbImage** out);
// Draws the icon directory's image for the rectangle's size scaled into it
// (local coordinates of the current port); a damaged icon draws nothing and
// gives the decoder's status.
OSErr TbIconDraw(Handle icon, const Rect* rect);
