// Offscreen worlds (ports over surfaces of their own) and copying pixels
// between ports.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/status.h"
#include "platform/types.h"

// A port over a new white surface the size of bounds, whose local
// coordinates are those of bounds. Every depth draws in 32-bit colour.
// kErrParam for an empty rectangle, kErrMemFull when memory ran out.
OSErr TbOffscreenNew(TbPort** out, int16_t depth, const Rect* bounds);
// Frees the world and its surface, after telling the disposal hook.
void TbOffscreenDispose(TbPort* world);
// What the window layer frees with a world (the device context attached to
// it); the drawing layer cannot know that layer, so that layer installs the
// hook when it first attaches something. Null: nothing to free.
using TbOffscreenDisposeHook = void (*)(TbPort* world);
void TbOffscreenDisposeHookSet(TbOffscreenDisposeHook hook);

// Copies the pixels of sourceRect (source's local coordinates) into
// destRect (destination's), scaled when the sizes differ, through the
// destination's clip and visible region and the mask region (destination
// coordinates; null for none). Source and destination may be the same port
// and the rectangles may overlap. Modes, taking the source's white as the
// 1-bit clear bit and black as the set bit: copy (black becomes the
// foreground colour and white the background colour, colours between
// mixed), or, XOR, bic, their "not" forms, and transparent (all but the
// background colour).
void TbBitsCopy(TbPort* source, TbPort* destination, const Rect* sourceRect, const Rect* destRect, int16_t mode,
                const TbRegion* mask);
