// Pixel patterns: small images of RGB pixels, loaded from 'ppat' resources,
// that fill shapes tiled from the surface's top-left pixel, so that an area
// filled in pieces shows one seamless pattern. A pattern of type 0 has no
// pixels and fills as its one-bit pattern in the port's colours. Also the
// decoding of a classic pixel map that colour icons share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/resource_records.h"
#include "platform/status.h"
#include "platform/types.h"

struct TbPixPattern {
  int16_t patType;  // 0 one-bit, 1 full colour, 2 RGB
  TbPattern pattern1;
  int32_t width, height;         // 0 for a one-bit pattern
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top first
};

// The pixels of a pixel map as 0xRRGGBB, rows top first: indexed depths
// look their colours up in the table (black for an index it lacks), 16 and
// 32 bits are direct colour. False when the span cannot hold the map.
bool TbPixMapDecode(const uint8_t* data, size_t size, const PixMapInfo& map, const ResourceSpan& pixels,
                    const ColorTable& colors, std::vector<uint32_t>* out);

// A pattern from the bytes of a 'ppat' as stored; the parser's status when
// the record is damaged (and *out untouched), kErrMemFull without memory.
OSErr TbPixPatternFromRecord(const uint8_t* data, size_t size, TbPixPattern** out);
// The 'ppat' of the id from the resource chain; null when it is missing or
// damaged.
TbPixPattern* TbPixPatternGet(int16_t id);
// Frees the pattern; a port whose background it was gets back its plain
// background pattern.
void TbPixPatternDispose(TbPixPattern* pattern);

// Fill the shape (the current port's local coordinates) with the pattern,
// through the port's clip and visible region.
void TbPixPatternRectFill(const Rect* rect, const TbPixPattern* pattern);
void TbPixPatternRegionFill(const TbRegion* region, const TbPixPattern* pattern);

// The current port's background pixel pattern (null: its plain background
// pattern erases). The port does not own it.
void TbBackPixPatternSet(const TbPixPattern* pattern);
const TbPixPattern* TbBackPixPatternGet();
// Forgets the port's background pixel pattern; TbPortDispose calls it, so a
// new port made at a freed port's address starts without one.
void TbPixPatternForgetPort(const TbPort* port);
// Erases with the background pixel pattern when the port has one, else as
// TbRectErase does.
void TbPixPatternRectErase(const Rect* rect);
