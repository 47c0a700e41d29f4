// A bitmap's pixel bytes are inverted once, in the resource itself, the
// first time it is drawn (a set pixel then reads 0, as the Windows blit the
// program was written for wants it); the flag in the row bytes tells later
// draws that it is done, so every draw after the first reads the same bits.
#include "ui/bitmaps.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/win32_helpers.h"
#include "platform/draw/fonts.h"
#include "platform/draw/icon.h"
#include "platform/draw/region_spans.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "ui/colour_hooks.h"

int16_t gAccidentalSpacing = 0;

namespace {

constexpr int32_t kRowBytesOffset = 4;
constexpr int32_t kBoundsOffset = 6;
constexpr int16_t kAccidentalRowWidth = 28;
constexpr int16_t kAccidentalMaxSpacing = 6;

int16_t ReadNative16(const uint8_t* bytes) {
  int16_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The resource's bytes and header; null when it is missing or damaged.
uint8_t* BitmapBytes(int16_t id, BitmapHeader* header) {
  const Handle bitmap = TbResourceGet(kOneBitBitmapType, id);
  if (bitmap == 0) return nullptr;
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(bitmap, &size));
  if (bytes == nullptr || !ReadBitmapHeader(bytes, size, header)) return nullptr;
  return bytes;
}

// The spans of the bitmap's set pixels, each row's runs one span.
std::vector<RegionSpan> SetPixelSpans(const uint8_t* rows, const BitmapHeader& header, int16_t h, int16_t v) {
  std::vector<RegionSpan> spans;
  for (int32_t row = 0; row < header.height(); ++row) {
    const uint8_t* line = rows + size_t(row) * header.rowBytes;
    int32_t runStart = -1;
    for (int32_t column = 0; column <= header.width(); ++column) {
      // Inverted bytes: a pixel of the picture is a 0 bit.
      const bool set = column < header.width() && ((line[column / 8] >> (7 - column % 8)) & 1) == 0;
      if (set && runStart < 0) runStart = column;
      if (!set && runStart >= 0) {
        RegionAddRows(&spans, h + runStart, v + row, h + column, v + row + 1);
        runStart = -1;
      }
    }
  }
  RegionNormalizeRows(&spans);
  return spans;
}

}  // namespace

bool ReadBitmapHeader(const uint8_t* bytes, int32_t size, BitmapHeader* out) {
  if (bytes == nullptr || size < kBitmapHeaderBytes) return false;
  const auto rowField = uint16_t(ReadNative16(bytes + kRowBytesOffset));
  BitmapHeader header;
  header.rowBytes = uint16_t(rowField & ~kBitmapInverted);
  header.inverted = (rowField & kBitmapInverted) != 0;
  header.bounds = Rect{ReadNative16(bytes + kBoundsOffset), ReadNative16(bytes + kBoundsOffset + 2),
                       ReadNative16(bytes + kBoundsOffset + 4), ReadNative16(bytes + kBoundsOffset + 6)};
  if (header.width() < 0 || header.height() < 0) return false;
  if (int64_t(header.width()) > int64_t(header.rowBytes) * 8) return false;
  if (kBitmapHeaderBytes + int64_t(header.rowBytes) * header.height() > size) return false;
  *out = header;
  return true;
}

int16_t DrawBitmapResource(TbPort* port, int16_t h, int16_t v, int16_t id) {
  BitmapHeader header;
  uint8_t* bytes = BitmapBytes(id, &header);
  if (bytes == nullptr) return 0;
  uint8_t* rows = bytes + kBitmapHeaderBytes;
  if (!header.inverted) {
    for (size_t i = 0; i < size_t(header.rowBytes) * size_t(header.height()); ++i) rows[i] = uint8_t(~rows[i]);
    const auto flagged = int16_t(header.rowBytes | kBitmapInverted);
    std::memcpy(bytes + kRowBytesOffset, &flagged, sizeof flagged);
  }
  if (port != nullptr && header.width() > 0 && header.height() > 0) {
    TbRegion pixels;
    pixels.spans = SetPixelSpans(rows, header, h, v);
    TbPort* const saved = TbPortCurrentGet();
    TbPortCurrentSet(port);
    TbRegionFill(&pixels, &kTbPatternBlack);
    TbPortCurrentSet(saved);
  }
  return int16_t(header.width());
}

int16_t DrawBitmapAt(int16_t h, int16_t v, int16_t lift, int16_t id) {
  return DrawBitmapResource(TbPortCurrentGet(), h, int16_t(v - lift), id);
}

Point DrawBitmapDigits(ConstStringPtr text, int16_t baseId, int16_t height) {
  Point pen{0, 0};
  TbPenLocationGet(&pen);
  int16_t previousWidth = 0;
  for (int32_t i = 1; i <= text[0]; ++i) {
    if (text[i] != kDigitGap) {
      previousWidth = DrawBitmapAt(pen.h, pen.v, height, int16_t(baseId + (text[i] - '0')));
    }
    pen.h = int16_t(pen.h + previousWidth);
  }
  TbPenMoveTo(pen.h, pen.v);
  return pen;
}

Point DrawSmallNumber(int32_t n) {
  Str255 digits;
  TbNumberToString(n, digits);
  return DrawBitmapDigits(digits, kSmallDigitBitmaps, kSmallDigitHeight);
}

void GetBitmapResourceBounds(int16_t id, Rect* out) {
  BitmapHeader header;
  *out = BitmapBytes(id, &header) != nullptr ? header.bounds : Rect{0, 0, 0, 0};
}

void SetAccidentalSpacing(int16_t count) {
  // C major and A minor have no accidentals: there is nothing to space.
  if (count <= 0) return;
  gAccidentalSpacing =
      std::min<int16_t>(int16_t((kAccidentalRowWidth - 4 * count) / 2 / count + 4), kAccidentalMaxSpacing);
}

OSErr GetGlyphBounds(TbPort* port, int16_t character, Rect* out) {
  if (port == nullptr || character < 0x20) return kErrParam;
  cairo_scaled_font_t* font = FontForPort(*port);
  if (font == nullptr || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return kErrParam;
  std::string utf8;
  TextAppendUtf8(char32_t(uint8_t(character)), &utf8);
  cairo_text_extents_t box{};
  cairo_scaled_font_text_extents(font, utf8.c_str(), &box);
  // The glyph's origin as Windows measures it: from the cell's left and up
  // from the baseline to the box's top.
  const auto originX = int16_t(box.x_bearing), originY = int16_t(-box.y_bearing);
  const auto boxWidth = int16_t(box.width + 0.999), boxHeight = int16_t(box.height + 0.999);
  *out = Rect{int16_t(originY - boxHeight), originX, originY, boxWidth};
  return noErr;
}

void GetIconInfoRecord(WindowsIconRecord* record) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(record->icon, &size));
  TbImage* image = nullptr;
  if (bytes == nullptr || TbIconImageDecode(bytes, size_t(size), record->size, &image) != noErr) return;
  Rect extent{0, 0, 0, 0};
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      if ((image->pixels[size_t(y) * size_t(image->width) + size_t(x)] >> 24) == 0) continue;
      extent.bottom = int16_t(y + 1);
      extent.right = std::max<int16_t>(extent.right, int16_t(x + 1));
    }
  }
  TbImageDispose(image);
  // The three fields hold the rectangle, one after another.
  static_assert(offsetof(WindowsIconRecord, infoWord2) + 2 - offsetof(WindowsIconRecord, infoWord) == sizeof(Rect));
  std::memcpy(&record->infoWord, &extent, sizeof extent);
}
