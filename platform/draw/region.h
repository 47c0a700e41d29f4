// Regions: any set of pixels, kept as rows of x-intervals. Every region
// call accepts the same region as source and destination. Coordinates are
// those of the port the region is used with.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct TbRegion;

TbRegion* TbRegionNew();
void TbRegionDispose(TbRegion* region);
void TbRegionClear(TbRegion* region);
void TbRegionCopy(const TbRegion* source, TbRegion* destination);
void TbRegionSetRect(TbRegion* region, const Rect* rect);
void TbRegionUnion(const TbRegion* a, const TbRegion* b, TbRegion* destination);
void TbRegionIntersect(const TbRegion* a, const TbRegion* b, TbRegion* destination);
// The pixels of a that are not in b.
void TbRegionDifference(const TbRegion* a, const TbRegion* b, TbRegion* destination);
// The pixels in exactly one of a and b.
void TbRegionXor(const TbRegion* a, const TbRegion* b, TbRegion* destination);
void TbRegionOffset(TbRegion* region, int16_t dh, int16_t dv);
// Keeps the pixels whose neighbours dh across and dv down lie in the region
// too (negative values grow it by as much).
void TbRegionInset(TbRegion* region, int16_t dh, int16_t dv);
bool TbRegionIsEmpty(const TbRegion* region);
bool TbRegionEqual(const TbRegion* a, const TbRegion* b);
// The smallest rectangle holding the region; 0,0,0,0 when it is empty.
void TbRegionBounds(const TbRegion* region, Rect* out);
bool TbPointInRegion(Point point, const TbRegion* region);
// Whether any pixel of the rectangle lies in the region.
bool TbRegionHitsRect(const Rect* rect, const TbRegion* region);

