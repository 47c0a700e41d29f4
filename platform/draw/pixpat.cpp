// The port record has no slot for a pixel pattern, so the background pixel
// patterns of ports are kept beside them, keyed by port; the ports belong to
// the user-interface thread alone, as this table does.
#include "platform/draw/pixpat.h"

#include <algorithm>
#include <map>
#include <new>

#include "platform/draw/compose.h"
#include "platform/draw/outline.h"
#include "platform/draw/region_spans.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/resources.h"

namespace {

// Decodes 'ppat' records into RGB tiles, fills shapes with them, and remembers which port erases
// with which pattern. Loading runs from the resource through the record parser to TbPixMapDecode;
// filling turns a shape into spans, places them on the surface and writes pixels, while a pattern
// without pixels goes to the one-bit fills. The map holds borrowed pointers on both sides, so an
// entry has to go before its port or its pattern is freed. The map itself is made on first use and
// never destroyed, so it stays usable while the program exits.
std::map<const TbPort*, const TbPixPattern*>& BackPatterns() {
  static auto* patterns = new std::map<const TbPort*, const TbPixPattern*>;
  return *patterns;
}

// Keeps the high byte of each 16-bit channel: 0x3333, 0x9999, 0xFFFF becomes 0x3399FF.
uint32_t RgbOfSpec(const RGBColor& c) {
  return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
}

// A device table (flag 0x8000) is indexed by position; otherwise each entry
// names the index it gives a colour.
uint32_t IndexedColor(const ColorTable& colors, uint32_t index) {
  if ((colors.flags & 0x8000) != 0) return index < colors.entries.size() ? RgbOfSpec(colors.entries[index].rgb) : 0;
  // The first entry with the value wins when several share it.
  for (const ColorSpec& spec : colors.entries)
    if (spec.value == index) return RgbOfSpec(spec.rgb);
  return 0;
}

// Repeats the top three bits at the bottom so the full range is reached: 31 becomes 255, 16
// becomes 132 and 0 stays 0.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

void FillSpans(const std::vector<RegionSpan>& local, const TbPixPattern* pattern) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr || pattern == nullptr) return;
  const std::vector<RegionSpan> spans = SpansOnSurface(*port, local);
  if (spans.empty()) return;
  SurfacePixels pixels(port->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      // Coordinates here are surface pixels, not offsets into the shape, which lines up separate
      // fills: with a width of 8, x = 19 takes column 3 in whichever span it falls. The remainders
      // need a width and height above zero, so callers ask HasPixels first.
      const uint32_t* source = &pattern->pixels[size_t(y % pattern->height) * size_t(pattern->width)];
      for (int32_t x = span.x0; x < span.x1; ++x) row[x] = 0xFF000000u | source[x % pattern->width];
    }
  }
}

// A pattern of another type whose map is empty also counts as having no pixels; it then fills as
// its one-bit pattern and the tiling never divides by zero.
bool HasPixels(const TbPixPattern* pattern) {
  return pattern->patType != 0 && pattern->width > 0 && pattern->height > 0;
}

}  // namespace

bool TbPixMapDecode(const uint8_t* data, size_t size, const PixMapInfo& map, const ResourceSpan& span,
                    const ColorTable& colors, std::vector<uint32_t>* out) {
  const int32_t width = map.bounds.right - map.bounds.left, height = map.bounds.bottom - map.bounds.top;
  // Drops the top two bits, which are not part of the row length: 0x8010 means 16 bytes per row.
  const uint32_t rowBytes = map.rowBytes & 0x3FFF;
  const int32_t depth = map.pixelSize;
  if (width < 0 || height < 0 || uint64_t(span.offset) + span.size > size) return false;
  // Checks that the rows fit in the span and that each row holds its pixels, in 64 bits so that
  // the products cannot overflow. Ten pixels of 4 bits need 40 bits, so 5 bytes per row is the
  // least accepted. The loops below read without further tests and rely on this.
  if (uint64_t(rowBytes) * uint64_t(height) > span.size || uint64_t(rowBytes) * 8 < uint64_t(width) * uint64_t(depth))
    return false;
  std::vector<uint32_t> result(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + span.offset + size_t(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t color = 0;
      if (depth <= 8) {
        const uint32_t bit = uint32_t(x) * uint32_t(depth);
        // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10: byte 1,
        // shifted right by 8 - 2 - 2 = 4 and masked with 3.
        const uint32_t index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        color = IndexedColor(colors, index);
      } else if (depth == 16) {
        // Big-endian with five bits per channel and the top bit ignored: 0x7C00 gives 0xFF0000.
        const uint32_t v = uint32_t(row[x * 2]) << 8 | row[x * 2 + 1];
        color = Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
      } else if (depth == 32) {
        // The first of the four bytes is skipped; red, green and blue follow it.
        color = uint32_t(row[x * 4 + 1]) << 16 | uint32_t(row[x * 4 + 2]) << 8 | row[x * 4 + 3];
      } else {
        return false;
      }
      result[size_t(y) * size_t(width) + size_t(x)] = color;
    }
  }
  *out = std::move(result);
  return true;
}

OSErr TbPixPatternFromRecord(const uint8_t* data, size_t size, TbPixPattern** out) {
  PixelPattern record;
  if (OSErr status = ParsePixelPattern(data, size, &record)) return status;
  TbPixPattern pattern{};
  pattern.patType = record.patType;
  // Copied for every type, because the fill calls fall back on it when there are no pixels. Type 0
  // leaves the width and height at 0.
  std::copy(std::begin(record.pattern1), std::end(record.pattern1), pattern.pattern1.bits);
  if (record.patType != 0) {
    if (!TbPixMapDecode(data, size, record.map, record.pixels, record.colors, &pattern.pixels))
      return kErrResourceBadFormat;
    pattern.width = record.map.bounds.right - record.map.bounds.left;
    pattern.height = record.map.bounds.bottom - record.map.bounds.top;
  }
  auto* made = new (std::nothrow) TbPixPattern(std::move(pattern));
  if (made == nullptr) return kErrMemFull;
  *out = made;
  return noErr;
}

TbPixPattern* TbPixPatternGet(int16_t id) {
  Handle resource = TbResourceGet(FourCC("ppat"), id);
  if (resource == 0) return nullptr;
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  TbPixPattern* pattern = nullptr;
  if (data == nullptr || TbPixPatternFromRecord(data, size_t(size), &pattern) != noErr) pattern = nullptr;
  // The pattern has its own copy of the pixels by now, so the resource can go whether or not
  // decoding worked.
  TbResourceRelease(resource);
  return pattern;
}

void TbPixPatternDispose(TbPixPattern* pattern) {
  if (pattern == nullptr) return;
  auto& ports = BackPatterns();
  // Several ports may share the pattern, so the whole map is searched. erase returns the next
  // entry, which keeps the loop valid while it removes.
  for (auto it = ports.begin(); it != ports.end();) it = it->second == pattern ? ports.erase(it) : std::next(it);
  delete pattern;
}

void TbPixPatternRectFill(const Rect* rect, const TbPixPattern* pattern) {
  if (rect == nullptr || pattern == nullptr) return;
  if (!HasPixels(pattern)) return TbRectFill(rect, &pattern->pattern1);
  FillSpans(OutlineRect(*rect), pattern);
}

void TbPixPatternRegionFill(const TbRegion* region, const TbPixPattern* pattern) {
  if (region == nullptr || pattern == nullptr) return;
  if (!HasPixels(pattern)) return TbRegionFill(region, &pattern->pattern1);
  FillSpans(region->spans, pattern);
}

void TbBackPixPatternSet(const TbPixPattern* pattern) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  if (pattern == nullptr) {
    BackPatterns().erase(port);
  } else {
    // Stores only the pointer, so the pattern must outlive its use here or be freed with
    // TbPixPatternDispose, which clears the entry. A pattern set earlier is replaced but not
    // freed.
    BackPatterns()[port] = pattern;
  }
}

void TbPixPatternForgetPort(const TbPort* port) { BackPatterns().erase(port); }

const TbPixPattern* TbBackPixPatternGet() {
  // Without a current port this looks up null, which is never stored as a key, so the answer is
  // null.
  auto found = BackPatterns().find(TbPortCurrentGet());
  return found == BackPatterns().end() ? nullptr : found->second;
}

void TbPixPatternRectErase(const Rect* rect) {
  const TbPixPattern* pattern = TbBackPixPatternGet();
  if (pattern == nullptr) return TbRectErase(rect);
  TbPixPatternRectFill(rect, pattern);
}
