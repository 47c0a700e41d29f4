// An icon's bitmap keeps the .ico layout: a BITMAPINFOHEADER whose height
// counts the colour rows and the mask rows together, the palette, the
// colour rows and then the one-bit AND mask, both bottom row first.
#include "platform/draw/icon.h"

#include <algorithm>
#include <new>

#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resource_records.h"

namespace {

constexpr uint32_t kInfoHeaderBytes = 40;

// A side is kept in one byte, so 256 is written as 0.
int32_t Side(uint8_t stored) { return stored == 0 ? 256 : stored; }

// The result points into directory.entries, so it is good only while the caller's directory lives.
const IconDirectoryEntry* Choose(const IconDirectory& directory, int32_t pixels) {
  const IconDirectoryEntry* best = nullptr;
  auto better = [pixels](const IconDirectoryEntry& a, const IconDirectoryEntry& b) {
    const int32_t sa = std::max(Side(a.width), Side(a.height)), sb = std::max(Side(b.width), Side(b.height));
    const bool fitsA = sa >= pixels, fitsB = sb >= pixels;
    // For 32 pixels and sides of 16, 48 and 256, 48 wins: it fits where 16 does not, and it is the
    // smaller of the two that fit. For 300 pixels none fits and 256 wins as the largest.
    if (fitsA != fitsB) return fitsA;
    if (sa != sb) return fitsA ? sa < sb : sa > sb;
    return a.bitCount > b.bitCount;
  };
  // An entry equal in size and depth does not replace the earlier one, so the first in the
  // directory is kept.
  for (const IconDirectoryEntry& entry : directory.entries)
    if (best == nullptr || better(entry, *best)) best = &entry;
  return best;
}

// Rows are padded to whole groups of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
// is 4, so 16 bytes for 15 of colour.
uint32_t RowBytes(int64_t width, uint32_t bits) { return uint32_t((width * bits + 31) / 32 * 4); }

// All checks against size come before the first write to image, and the pixel loops rely on them
// alone.
OSErr DecodeBitmap(const uint8_t* data, size_t size, TbImage* image) {
  if (size < kInfoHeaderBytes) return kErrRecordTooShort;
  const uint32_t headerBytes = LoadField<uint32_t>(data, 0);
  const int32_t width = LoadField<int32_t>(data, 4), doubled = LoadField<int32_t>(data, 8);
  const uint16_t bits = LoadField<uint16_t>(data, 14);
  const uint32_t compression = LoadField<uint32_t>(data, 16);
  uint32_t colors = LoadField<uint32_t>(data, 32);
  // A 32 by 32 icon has a stored height of 64, so an odd height cannot be split between colour and
  // mask rows. The header may be longer than 40 bytes; the palette starts after its stated length.
  if (headerBytes < kInfoHeaderBytes || headerBytes > size || compression != 0 || doubled <= 0 || doubled % 2 != 0 ||
      width <= 0 || width > 256 || doubled / 2 > 256)
    return kErrResourceBadFormat;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return kErrResourceBadFormat;
  const int32_t height = doubled / 2;
  // A count of 0 means the full palette, 16 entries at 4 bits. The count also places the colour
  // rows, which follow the palette.
  if (bits <= 8 && (colors == 0 || colors > (1u << bits))) colors = 1u << bits;
  if (bits > 8) colors = 0;
  const uint64_t paletteAt = headerBytes, colourAt = paletteAt + uint64_t(colors) * 4;
  const uint32_t colourRow = RowBytes(width, bits), maskRow = RowBytes(width, 1);
  const uint64_t maskAt = colourAt + uint64_t(colourRow) * uint32_t(height);
  // The mask comes last, so this one test covers palette and colour rows too. It applies even to
  // images that turn out not to use their mask. The sums are 64-bit and cannot wrap.
  if (maskAt + uint64_t(maskRow) * uint32_t(height) > size) return kErrRecordTooShort;

  image->width = width;
  image->height = height;
  image->pixels.assign(size_t(width) * size_t(height), 0);
  bool anyAlpha = false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + colourAt + uint64_t(colourRow) * uint32_t(height - 1 - y);
    uint32_t* into = image->pixels.data() + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t argb = 0xFF000000u;
      if (bits <= 8) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 is shifted by 4 and x = 1
        // by 0.
        const uint32_t perByte = 8 / bits, shift = (perByte - 1 - uint32_t(x) % perByte) * bits;
        const uint32_t index = (row[uint32_t(x) / perByte] >> shift) & ((1u << bits) - 1);
        // An index past a short palette leaves the pixel opaque black instead of reading colour
        // bytes as a palette entry.
        if (index < colors) argb |= LoadField<uint32_t>(data, size_t(paletteAt + index * 4)) & 0xFFFFFF;
      } else {
        const uint8_t* bgr = row + size_t(x) * (bits / 8);
        argb |= uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        if (bits == 32) {
          argb = (argb & 0xFFFFFF) | uint32_t(bgr[3]) << 24;
          anyAlpha = anyAlpha || bgr[3] != 0;
        }
      }
      into[x] = argb;
    }
  }
  // A 32-bit image with an alpha channel ignores the mask; the others (and
  // 32-bit images whose alpha is all zero) are clear where the mask is set.
  const bool useMask = !(bits == 32 && anyAlpha);
  // The mask needs a pass of its own because anyAlpha is settled only after the last colour row.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + maskAt + uint64_t(maskRow) * uint32_t(height - 1 - y);
    uint32_t* into = image->pixels.data() + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      const bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
      // Setting the alpha byte matters for 32-bit images whose alpha was all zero; without it
      // their unmasked pixels would stay invisible.
      if (useMask) into[x] = clear ? 0 : into[x] | 0xFF000000u;
    }
  }
  return noErr;
}

}  // namespace

// On success the caller owns *out and releases it with TbImageDispose, as TbIconDraw does.
OSErr TbIconImageDecode(const uint8_t* data, size_t size, int32_t pixels, TbImage** out) {
  IconDirectory directory;
  if (OSErr status = ParseIconDirectory(data, size, &directory)) return status;
  const IconDirectoryEntry* entry = Choose(directory, pixels);
  const uint8_t* image = data + entry->image.offset;
  const size_t bytes = entry->image.size;
  // The length is compared first so that an image shorter than the signature is not read past its
  // end.
  if (bytes >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + sizeof kPngSignature, image))
    return TbImageFromPng(image, bytes, out);
  auto* decoded = new (std::nothrow) TbImage{0, 0, {}};
  if (decoded == nullptr) return kErrMemFull;
  if (OSErr status = DecodeBitmap(image, bytes, decoded)) {
    TbImageDispose(decoded);
    return status;
  }
  *out = decoded;
  return noErr;
}

OSErr TbIconDraw(Handle icon, const Rect* rect) {
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(TbHandleDerefSized(icon, &size));
  if (data == nullptr) return kErrNilHandle;
  if (rect == nullptr) return kErrParam;
  // Choose compares longer sides as well, so a rectangle 16 wide and 32 high asks for 32.
  const int32_t pixels = std::max(rect->right - rect->left, rect->bottom - rect->top);
  TbImage* image = nullptr;
  if (OSErr status = TbIconImageDecode(data, size_t(size), pixels, &image)) return status;
  TbImagePlot(rect, image);
  TbImageDispose(image);
  return noErr;
}
