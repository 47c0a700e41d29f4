/*
 * Makes and deletes the GDI brushes of a note-painting pass. A channel's brushes stay in their
 * slots until another channel is asked for, and ghost mode blocks that switch until it is left.
 */
#include "editors/note_paint_cache.h"

#include "editors/scheme_drawing.h"
#include "ui/colours.h"

namespace {

constexpr int16_t kGhostBase = 28;
constexpr uint8_t kGhostLift = 56;
constexpr int32_t kPatternRows = 2;

}  // namespace

void ReleaseNotePaintCache(NotePaintCache* cache) {
  // Stops before the pen slots and the colour slot, whose COLORREF is no handle to delete.
  for (int32_t slot = 0; slot < kNotePaintBrushSlots; ++slot) {
    if (cache->slots[slot] != 0) DeleteObject(cache->slots[slot]);
    cache->slots[slot] = 0;
  }
}

void ReplaceCacheObject(NotePaintCache* cache, int32_t slot, HGDIOBJ object) {
  // GDI won't delete a brush still selected into a device context, so the old one must be
  // deselected first.
  if (cache->slots[slot] != 0) DeleteObject(cache->slots[slot]);
  cache->slots[slot] = object;
}

COLORREF GhostColour() {
  const uint8_t* base = GetSchemeColorEntry(kGhostBase);
  if (base == nullptr) return RGB(kGhostLift, kGhostLift, kGhostLift);
  // A component of 210 gives 266, kept as 10.
  return RGB(uint8_t(base[0] + kGhostLift), uint8_t(base[1] + kGhostLift), uint8_t(base[2] + kGhostLift));
}

void EnterGhostPaint(NotePaintCache* cache) {
  cache->ghost = true;
  const COLORREF colour = GhostColour();
  SetTextColor(cache->dc, colour);
  cache->slots[kNotePaintColourSlot] = colour;
  ReplaceCacheObject(cache, 0, NewGhostPatternBrush());
}

void LeaveGhostPaint(NotePaintCache* cache) {
  ReleaseNotePaintCache(cache);
  cache->ghost = false;
  // Without this, asking for the same channel again would return early with slots 0 and 1 empty.
  cache->colourIndex = -1;
}

HBRUSH NewGhostPatternBrush() {
  const TbPattern& source = gScreenDepth > 2 ? gZeroPattern : kTbPatternGray;
  // One-bit rows are padded to 16 bits. The brush keeps its own copy of the
  // pattern, so the bitmap goes at once.
  const uint8_t rows[kPatternRows * 2] = {source.bits[0], 0, source.bits[1], 0};
  const HBITMAP pattern = CreateBitmap(8, kPatternRows, 1, 1, rows);
  const HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);
  return brush;
}

bool SelectChannelBrushes(NotePaintCache* cache, int16_t channel, COLORREF channelColour, bool pitchBendPainting) {
  if (pitchBendPainting || cache->ghost || channel == cache->colourIndex) return false;
  cache->colourIndex = channel;
  cache->slots[kNotePaintColourSlot] = channelColour;
  ReplaceCacheObject(cache, 0, CreateSolidBrush(channelColour));
  // A second brush, not the same handle twice, since each slot's object is deleted separately.
  ReplaceCacheObject(cache, 1, CreateSolidBrush(channelColour));
  return true;
}
