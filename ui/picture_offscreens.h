// The bounds of the program's pictures (classic pictures with a big-endian
// header, and the add-on styles' marker records), and pictures rendered
// once into offscreen worlds that a paint only copies. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/status.h"
#include "platform/types.h"

// The add-on picture marker's tag, as the native-order first 32 bits.
constexpr uint32_t kAddOnPictureTag = FourCC("KSTx");

// False for a picture that begins with the add-on marker; true otherwise,
// also for a null picture.
bool IsBigEndianPicture(Handle picture);
// The picture's rectangle: a classic picture's frame in native order, an
// add-on marker's 0, 0, height, width. A null picture gives top, left and
// bottom 0 and leaves right. kErrResourceBadFormat (and *out as for a null
// picture) when the block is too short for what it claims to be.
OSErr GetPictureBounds(Handle picture, Rect* out, bool bigEndian);
OSErr GetPictureBoundsAuto(Handle picture, Rect* out);

// Renders classic picture id into the offscreen of the slot (made at the
// picture's bounds, or made again when they differ) and leaves it the
// current port; callers restore theirs. 0, the offscreen's error, or
// kErrResNotFound for a missing picture.
OSErr RenderPictureOffscreen(TbPort** slot, Rect* boundsOut, int16_t id);
// Copies the whole offscreen into the rectangle of the current port.
void CopyOffscreenToPort(TbPort* offscreen, const Rect* destination);
// Copies the source part of the offscreen into the destination of the
// current port, through the mask region when one is given; the colours
// stay. Both copies map the offscreen's black to gBackdropColor and keep
// its other colours.
void CopyOffscreenPart(TbPort* offscreen, const Rect* source, const Rect* destination, const TbRegion* mask);
