// Windows icons: the image of a directory chosen for the rectangle's size,
// bitmaps of 1 and 32 bits with their masks and PNG images, drawn scaled
// into a port, and damaged directories refused before anything is drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/draw/icon.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "tests/platform/draw/draw_fixture.h"

namespace {

// Assembles icon resources byte by byte, gives them to TbIconImageDecode or TbIconDraw, and checks
// the decoded size, the returned status or single pixels. Small32, Large1 and BluePng make one
// image each, Directory puts such images behind an index, and HandleOf moves the result into a
// handle for drawing, while the decoding test passes the raw bytes. TbIconDraw is given no port,
// so its pixels reach surface_ because the fixture's SetUp has made port_ current. Damage is done
// either before Directory runs, so that the index agrees with the damaged image, or after it, so
// that it does not.
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// Appends the low bytes of value, least significant first: 40 in 4 bytes becomes 28 00 00 00 in
// hex. Higher bytes are dropped silently, so the count must be large enough for the value.
void Little(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

// A bitmap image of an icon: header, palette, colour rows and mask rows,
// bottom row first, each row padded to 32 bits.
std::vector<uint8_t> Bitmap(int side, int bits, const std::vector<uint32_t>& palette,
                            const std::vector<std::vector<uint8_t>>& colourRows,
                            const std::vector<std::vector<uint8_t>>& maskRows) {
  std::vector<uint8_t> out;
  Little(&out, 40, 4);
  Little(&out, uint32_t(side), 4);
  // The height field counts colour rows and mask rows together, so a side of 4 is stored as 8.
  Little(&out, uint32_t(side * 2), 4);
  Little(&out, 1, 2);
  Little(&out, uint32_t(bits), 2);
  // Six 32-bit fields complete the 40-byte header. The first, at byte 16, is the compression and
  // stays 0; the fifth is the number of palette colours.
  for (int i = 0; i < 6; ++i) Little(&out, i == 4 ? uint32_t(palette.size()) : 0, 4);
  for (uint32_t colour : palette) Little(&out, colour, 4);
  for (auto row = colourRows.rbegin(); row != colourRows.rend(); ++row) out.insert(out.end(), row->begin(), row->end());
  for (auto row = maskRows.rbegin(); row != maskRows.rend(); ++row) out.insert(out.end(), row->begin(), row->end());
  return out;
}

struct Image {
  int side, bits;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Directory(const std::vector<Image>& images) {
  std::vector<uint8_t> out;
  Little(&out, 0, 2);
  Little(&out, 1, 2);
  Little(&out, uint32_t(images.size()), 2);
  // Image data starts behind the 6-byte head and a 16-byte entry per image: with three images the
  // first lies at 6 + 48 = 54. Both loops must walk the images in the same order, or the offsets
  // point at the wrong bytes.
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (const Image& image : images) {
    out.push_back(uint8_t(image.side));
    out.push_back(uint8_t(image.side));
    out.push_back(0);
    out.push_back(0);
    Little(&out, 1, 2);
    Little(&out, uint32_t(image.bits), 2);
    Little(&out, uint32_t(image.bytes.size()), 4);
    Little(&out, offset, 4);
    offset += uint32_t(image.bytes.size());
  }
  for (const Image& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  return out;
}

// 2 x 2, 32 bits with alpha: red, transparent / blue, black.
std::vector<uint8_t> Small32() {
  // The bytes of a pixel run blue, green, red, alpha, so 00 00 FF FF is opaque red. The mask is
  // all clear, which leaves transparency to the alpha alone.
  return Bitmap(2, 32, {},
                {{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
                {{0, 0, 0, 0}, {0, 0, 0, 0}});
}

// 4 x 4, 1 bit, palette black and red: the top row red, the rest black;
// the mask clears the right half.
std::vector<uint8_t> Large1() {
  // The highest bit is the leftmost pixel: 0xF0 gives all four pixels palette entry 1, red, and
  // mask 0x30 (0011 0000) hides pixels 2 and 3.
  const std::vector<uint8_t> red{0xF0, 0, 0, 0}, black{0x00, 0, 0, 0}, mask{0x30, 0, 0, 0};
  return Bitmap(4, 1, {0x000000, 0xFF0000}, {red, black, black, black}, {mask, mask, mask, mask});
}

// Cairo may deliver a PNG in several pieces, so each one is added to the end of the vector behind
// closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> BluePng(int side) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(image, AppendBytes, &png);
  cairo_surface_destroy(image);
  return png;
}

// A failed allocation gives 0, which TbIconDraw answers with kErrNilHandle, so it shows up as a
// wrong status. The caller disposes the handle.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle handle = TbHandleNew(int32_t(bytes.size()));
  if (handle != 0) std::memcpy(TbHandleDeref(handle), bytes.data(), bytes.size());
  return handle;
}

class DrawIcon : public PortOnWhiteSurface<40, 40> {
 protected:
  uint32_t Pixel(int x, int y) { return DrawSurfacePixel(surface_, x, y); }
  bool AllWhite() {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (Pixel(x, y) != kWhite) return false;
    return true;
  }

};

TEST_F(DrawIcon, TheImageFittingTheRectangleIsChosen) {
  const std::vector<uint8_t> directory = Directory({{2, 32, Small32()}, {4, 1, Large1()}, {32, 32, BluePng(32)}});
  struct Case {
    int32_t pixels, side;
  } cases[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 32}, {32, 32}, {100, 32}};
  // The smallest image that is at least the wanted size wins, and the largest one when none is: 3
  // gives 4, 5 gives 32, and 100 still gives 32.
  for (const Case& c : cases) {
    TbImage* image = nullptr;
    ASSERT_EQ(TbIconImageDecode(directory.data(), directory.size(), c.pixels, &image), noErr) << c.pixels;
    EXPECT_EQ(image->width, c.side) << c.pixels;
    EXPECT_EQ(image->height, c.side) << c.pixels;
    TbImageDispose(image);
  }
}

TEST_F(DrawIcon, ThirtyTwoBitImageDrawsThroughItsAlpha) {
  Handle icon = HandleOf(Directory({{2, 32, Small32()}}));
  const Rect into{10, 10, 14, 14};  // twice the size
  ASSERT_EQ(TbIconDraw(icon, &into), noErr);
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(11, 11), kRed);
  EXPECT_EQ(Pixel(12, 10), kWhite);  // transparent
  EXPECT_EQ(Pixel(10, 12), kBlue);
  EXPECT_EQ(Pixel(13, 13), kBlack);
  EXPECT_EQ(Pixel(14, 14), kWhite);
  TbHandleDispose(icon);
}

TEST_F(DrawIcon, OneBitImageDrawsItsPaletteWhereTheMaskIsClear) {
  Handle icon = HandleOf(Directory({{4, 1, Large1()}}));
  const Rect into{0, 0, 4, 4};
  ASSERT_EQ(TbIconDraw(icon, &into), noErr);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(1, 0), kRed);
  // This pixel is red in the colour row; only its mask bit keeps the surface white here.
  EXPECT_EQ(Pixel(2, 0), kWhite);
  EXPECT_EQ(Pixel(0, 3), kBlack);
  EXPECT_EQ(Pixel(3, 3), kWhite);
  TbHandleDispose(icon);
}

TEST_F(DrawIcon, PngImageIsDrawn) {
  Handle icon = HandleOf(Directory({{32, 32, BluePng(32)}}));
  const Rect into{4, 4, 20, 20};
  ASSERT_EQ(TbIconDraw(icon, &into), noErr);
  EXPECT_EQ(Pixel(4, 4), kBlue);
  EXPECT_EQ(Pixel(19, 19), kBlue);
  EXPECT_EQ(Pixel(20, 20), kWhite);
  TbHandleDispose(icon);
}

TEST_F(DrawIcon, DamagedIconsGiveAStatusAndDrawNothing) {
  std::vector<uint8_t> cut = Directory({{4, 1, Large1()}});
  // Shortened after the index was built: the entry still declares 80 bytes of image, of which 72
  // remain.
  cut.resize(cut.size() - 8);
  std::vector<uint8_t> compressed = Small32();
  compressed[16] = 1;  // run-length compression is not an icon's
  std::vector<uint8_t> deep = Small32();
  deep[14] = 16;
  std::vector<uint8_t> shortMask = Large1();
  // One 4-byte mask row is dropped before Directory measures the image, so the index is right and
  // only the bitmap runs short.
  shortMask.resize(shortMask.size() - 4);
  std::vector<uint8_t> png = BluePng(4);
  png.resize(png.size() - 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    OSErr status;
  } cases[] = {
      {"no directory", {0, 0, 1}, kErrRecordTooShort},
      {"image past the end", cut, kErrRecordTooShort},
      {"compressed bitmap", Directory({{2, 32, compressed}}), kErrResourceBadFormat},
      {"16-bit bitmap", Directory({{2, 16, deep}}), kErrResourceBadFormat},
      {"mask cut short", Directory({{4, 1, shortMask}}), kErrRecordTooShort},
      {"header cut short", Directory({{4, 1, {40, 0, 0, 0}}}), kErrRecordTooShort},
      {"PNG cut short", Directory({{4, 32, png}}), kErrResourceBadFormat},
  };
  // The rectangle covers the whole surface, so any stray pixel is seen. The surface is not
  // refilled between cases, so a case that draws makes the later ones fail too.
  const Rect into{0, 0, 40, 40};
  for (const Case& c : cases) {
    Handle icon = HandleOf(c.bytes);
    EXPECT_EQ(TbIconDraw(icon, &into), c.status) << c.what;
    EXPECT_TRUE(AllWhite()) << c.what;
    TbHandleDispose(icon);
  }
  EXPECT_EQ(TbIconDraw(0, &into), kErrNilHandle);
}

}  // namespace
