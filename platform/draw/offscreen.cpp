// The copy reads a snapshot of the source rows it needs when source and
// destination share a surface, so scrolling a window's content within
// itself never reads pixels it has already written.
#include "platform/draw/offscreen.h"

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

  const int32_t sourceWidth = DrawSurfaceWidth(source->surface), sourceHeight = DrawSurfaceHeight(source->surface);
  std::vector<uint32_t> snapshot;
  const uint32_t* sourcePixels = nullptr;
  int32_t sourceStride = 0;
  {
    SurfacePixels pixels(source->surface);
    if (source->surface == destination->surface) {
      snapshot.resize(size_t(sourceWidth) * sourceHeight);
      for (int32_t y = 0; y < sourceHeight; ++y) {
        std::memcpy(&snapshot[size_t(y) * sourceWidth], pixels.Row(y), size_t(sourceWidth) * 4);
      }
      sourcePixels = snapshot.data();
      sourceStride = sourceWidth;
    } else {
      sourcePixels = pixels.Row(0);
      sourceStride = pixels.stridePixels();
    }
  }
  const uint32_t fore = RgbOf(destination->foreColor), back = RgbOf(destination->backColor);
  const int32_t sw = sourceRect->right - sourceRect->left, sh = sourceRect->bottom - sourceRect->top;
  const int32_t dw = destRect->right - destRect->left, dh = destRect->bottom - destRect->top;
  SurfacePixels target(destination->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      const int32_t localY = y + destination->portRect.top - destRect->top;
      const int32_t sy = sourceRect->top + localY * sh / dh - source->portRect.top;
      if (sy < 0 || sy >= sourceHeight) continue;
      uint32_t* row = target.Row(y);
      const uint32_t* from = sourcePixels + size_t(sy) * sourceStride;
      for (int32_t x = span.x0; x < span.x1; ++x) {
        const int32_t localX = x + destination->portRect.left - destRect->left;
        const int32_t sx = sourceRect->left + localX * sw / dw - source->portRect.left;
        if (sx < 0 || sx >= sourceWidth) continue;
        row[x] = Transfer(mode, from[sx], row[x], fore, back);
      }
    }
  }
}
