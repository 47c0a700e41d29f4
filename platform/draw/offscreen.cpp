// A copy within one surface never reads a pixel it has already written:
// an unscaled copy (a scroll) moves whole rows in an order that reads
// first, a scaled one reads a snapshot of the source rows.
#include "platform/draw/offscreen.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/draw/compose.h"
#include "platform/draw/outline.h"
#include "platform/draw/rect.h"
#include "platform/draw/region_spans.h"

namespace {

std::atomic<TbOffscreenDisposeHook> gDisposeHook{nullptr};

uint32_t Mix(uint32_t fore, uint32_t back, uint32_t source) {
  uint32_t out = kOpaque;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t f = (fore >> shift) & 0xFF, b = (back >> shift) & 0xFF, s = (source >> shift) & 0xFF;
    out |= uint32_t(f + (b - f) * s / 255) << shift;
  }
  return out;
}

uint32_t Transfer(int16_t mode, uint32_t source, uint32_t dest, uint32_t fore, uint32_t back) {
  // In 1-bit terms black is set and white clear, so the logical modes act
  // on inverted colour bits.
  switch (mode) {
    case kTbModeSrcCopy:
      return fore == 0 && back == kColorBits ? source : Mix(fore, back, source);
    case kTbModeSrcOr: return (dest & source) | kOpaque;
    case kTbModeSrcXor: return (dest ^ (~source & kColorBits)) | kOpaque;
    case kTbModeSrcBic: return (dest | (~source & kColorBits)) | kOpaque;
    case kTbModeNotSrcCopy: return (~source & kColorBits) | kOpaque;
    case kTbModeNotSrcOr: return (dest & ~source) | kOpaque;
    case kTbModeNotSrcXor: return (dest ^ (source & kColorBits)) | kOpaque;
    case kTbModeNotSrcBic: return dest | source | kOpaque;
    case kTbModeTransparent: return (source & kColorBits) == back ? dest : source;
    default: return source;
  }
}

// A copy whose source and destination rectangles have one size: each
// destination pixel (spans, surface pixels) takes the source pixel a fixed
// step away (shift: source rectangle less destination rectangle, local
// coordinates), whole rows at a time; within one surface in the order that
// reads each pixel before it is written over. Destination pixels whose
// source lies off the source surface are left as they are.
void CopyUnscaled(const TbPort& source, const TbPort& destination, const std::vector<RegionSpan>& spans,
                  int32_t shiftH, int32_t shiftV, int16_t mode, uint32_t fore, uint32_t back) {
  const int32_t dx = shiftH + destination.portRect.left - source.portRect.left;
  const int32_t dy = shiftV + destination.portRect.top - source.portRect.top;
  const int32_t sourceWidth = DrawSurfaceWidth(source.surface), sourceHeight = DrawSurfaceHeight(source.surface);
  // Black on white copies the pixels as they are.
  const bool plain = mode == kTbModeSrcCopy && fore == 0 && back == kColorBits;
  const SurfacePixels from(source.surface);
  const SurfacePixels to(destination.surface);
  ForEachRunReadingFirst(spans, dx, dy, [&](int32_t y, int32_t x0, int32_t x1) {
    const int32_t sy = y + dy;
    x0 = std::max(x0, -dx);
    x1 = std::min(x1, sourceWidth - dx);
    if (sy < 0 || sy >= sourceHeight || x0 >= x1) return;
    uint32_t* write = to.Row(y) + x0;
    const uint32_t* read = from.Row(sy) + (x0 + dx);
    const int32_t count = x1 - x0;
    if (plain) {
      std::memmove(write, read, size_t(count) * sizeof(uint32_t));
    } else if (dx < 0) {
      for (int32_t i = count - 1; i >= 0; --i) write[i] = Transfer(mode, read[i], write[i], fore, back);
    } else {
      for (int32_t i = 0; i < count; ++i) write[i] = Transfer(mode, read[i], write[i], fore, back);
    }
  });
}

}  // namespace

OSErr TbOffscreenNew(TbPort** out, int16_t /*depth*/, const Rect* bounds) {
  if (out == nullptr || TbRectIsEmpty(bounds)) return kErrParam;
  *out = nullptr;
  DrawSurface* surface = DrawSurfaceNew(bounds->right - bounds->left, bounds->bottom - bounds->top);
  if (surface == nullptr) return kErrMemFull;
  DrawSurfaceFill(surface, 0xFFFFFFFF);
  TbPort* world = TbPortNewOnSurface(surface);
  if (world == nullptr) {
    DrawSurfaceFree(surface);
    return kErrMemFull;
  }
  world->ownsSurface = true;
  TbRectOffset(&world->portRect, bounds->left, bounds->top);
  *out = world;
  return noErr;
}

void TbOffscreenDispose(TbPort* world) {
  if (world == nullptr) return;
  if (const TbOffscreenDisposeHook hook = gDisposeHook.load()) hook(world);
  TbPortDispose(world);
}

void TbOffscreenDisposeHookSet(TbOffscreenDisposeHook hook) { gDisposeHook = hook; }

void TbBitsCopy(TbPort* source, TbPort* destination, const Rect* sourceRect, const Rect* destRect, int16_t mode,
                const TbRegion* mask) {
  if (source == nullptr || destination == nullptr || TbRectIsEmpty(sourceRect) || TbRectIsEmpty(destRect)) return;
  std::vector<RegionSpan> area = OutlineRect(*destRect);
  if (mask != nullptr) area = RegionCombine(area, mask->spans, RegionOp::kIntersect);
  const std::vector<RegionSpan> spans = SpansOnSurface(*destination, area);
  if (spans.empty()) return;
  const uint32_t fore = RgbOf(destination->foreColor), back = RgbOf(destination->backColor);
  const int32_t sw = sourceRect->right - sourceRect->left, sh = sourceRect->bottom - sourceRect->top;
  const int32_t dw = destRect->right - destRect->left, dh = destRect->bottom - destRect->top;
  if (sw == dw && sh == dh) {
    CopyUnscaled(*source, *destination, spans, sourceRect->left - destRect->left, sourceRect->top - destRect->top,
                 mode, fore, back);
    return;
  }

  const int32_t sourceWidth = DrawSurfaceWidth(source->surface), sourceHeight = DrawSurfaceHeight(source->surface);
  // A scaled copy within one surface reads a snapshot of the source
  // rectangle's rows, taken before anything is written.
  const int32_t firstRow = std::clamp(sourceRect->top - source->portRect.top, 0, sourceHeight);
  const int32_t endRow = std::clamp(sourceRect->bottom - source->portRect.top, firstRow, sourceHeight);
  std::vector<uint32_t> snapshot;
  const uint32_t* sourcePixels = nullptr;
  int32_t sourceStride = 0;
  {
    SurfacePixels pixels(source->surface);
    if (source->surface == destination->surface) {
      snapshot.resize(size_t(sourceWidth) * size_t(endRow - firstRow));
      for (int32_t y = firstRow; y < endRow; ++y) {
        std::memcpy(&snapshot[size_t(y - firstRow) * sourceWidth], pixels.Row(y), size_t(sourceWidth) * 4);
      }
      sourcePixels = snapshot.data();
      sourceStride = sourceWidth;
    } else {
      sourcePixels = pixels.Row(firstRow);
      sourceStride = pixels.stridePixels();
    }
  }
  SurfacePixels target(destination->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      const int32_t localY = y + destination->portRect.top - destRect->top;
      const int32_t sy = sourceRect->top + localY * sh / dh - source->portRect.top;
      if (sy < firstRow || sy >= endRow) continue;
      uint32_t* row = target.Row(y);
      const uint32_t* from = sourcePixels + size_t(sy - firstRow) * sourceStride;
      for (int32_t x = span.x0; x < span.x1; ++x) {
        const int32_t localX = x + destination->portRect.left - destRect->left;
        const int32_t sx = sourceRect->left + localX * sw / dw - source->portRect.left;
        if (sx < 0 || sx >= sourceWidth) continue;
        row[x] = Transfer(mode, from[sx], row[x], fore, back);
      }
    }
  }
}
