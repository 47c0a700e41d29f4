// Pictures: PNG and JPEG images decoded and drawn scaled into a port
// through its clip, 'PICT' records with their header, and damaged bytes
// refused with a status before anything is drawn.
#include <gtest/gtest.h>

#include <cairo.h>
// jpeglib.h names FILE without including stdio.h itself.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/draw/picture.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "tests/platform/draw/draw_fixture.h"
#include "tests/support/png_bytes.h"

namespace {

// Builds images in memory, wraps them as 'PICT' records and checks what the picture calls decode
// and draw. MakePng and MakeJpeg supply the image bytes, MakePicture puts the header in front, and
// HandleOf copies the record into a handle for TbPictureDraw; other tests pass plain bytes
// straight to the decoders. Drawing goes to the current port, which the fixture's SetUp has set,
// and is read back from surface_. PNG colours are compared exactly except where alpha blends,
// while JPEG colours go through Near because the compression is lossy.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// A baseline JPEG of one colour per half (left, right), made by libjpeg.
std::vector<uint8_t> MakeJpeg(int width, int height, uint32_t left, uint32_t right) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager has to be in place before jpeg_create_compress, which reports its own errors
  // through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the memory itself. Both variables hold their
  // final values only after jpeg_finish_compress, and jpeg_destroy_compress does not release the
  // buffer, hence the copy and the free at the end.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that field is set first; the quality comes
  // afterwards because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(width) * 3);
  for (int x = 0; x < width; ++x) {
    const uint32_t colour = x < width / 2 ? left : right;
    row[size_t(x) * 3] = JSAMPLE(colour >> 16);
    row[size_t(x) * 3 + 1] = JSAMPLE(colour >> 8);
    row[size_t(x) * 3 + 2] = JSAMPLE(colour);
  }
  // The library advances next_scanline with each row written. Every scanline is the same row, so
  // the image varies only from left to right.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  free(buffer);
  return jpeg;
}

// A 'PICT' record: size word and frame big-endian, then the image's bytes.
std::vector<uint8_t> MakePicture(const Rect& frame, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> record;
  // Five words make a 10-byte header, so the image starts at byte 10. The size word keeps only the
  // low 16 bits of the total.
  const uint16_t words[] = {uint16_t(10 + body.size()), uint16_t(frame.top), uint16_t(frame.left),
                            uint16_t(frame.bottom), uint16_t(frame.right)};
  for (uint16_t word : words) {
    record.push_back(uint8_t(word >> 8));
    record.push_back(uint8_t(word));
  }
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle handle = TbHandleNew(int32_t(bytes.size()));
  if (handle != 0) std::memcpy(TbHandleDeref(handle), bytes.data(), bytes.size());
  return handle;
}

// Compares the four bytes of a pixel one by one, alpha included, and accepts a difference equal to
// the tolerance: 0x7F and 0x81 are near with tolerance 2, but not with 1. The bytes become int so
// that the difference can be negative.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (difference > tolerance || difference < -tolerance) return false;
  }
  return true;
}

class DrawPicture : public PortOnWhiteSurface<60, 40> {
 protected:
  // The loop limits repeat the size given to the fixture and have to change with it.
  bool AllWhite() {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        if (DrawSurfacePixel(surface_, x, y) != kWhite) return false;
    return true;
  }
  uint32_t Pixel(int x, int y) { return DrawSurfacePixel(surface_, x, y); }

};

// Red green / blue black, 2 x 2.
const std::vector<uint32_t> kQuadrants = {kRed, kGreen, kBlue, kBlack};

TEST_F(DrawPicture, PngPictureIsDrawnScaledIntoTheRectangle) {
  const Rect frame{0, 0, 2, 2};
  Handle picture = HandleOf(MakePicture(frame, MakePng(2, 2, kQuadrants)));
  Rect read{};
  ASSERT_EQ(TbPictureFrameGet(picture, &read), noErr);
  EXPECT_EQ(read.bottom, 2);
  EXPECT_EQ(read.right, 2);
  const Rect into{10, 20, 30, 40};  // 20 x 20: each image pixel becomes 10 x 10
  ASSERT_EQ(TbPictureDraw(picture, &into), noErr);
  // The probes sit on the corners of the 10 x 10 blocks and just outside the rectangle. Since the
  // colours must match exactly, smoothing between neighbouring image pixels would fail here.
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {{20, 10, kRed},   {29, 19, kRed},   {30, 10, kGreen}, {39, 19, kGreen}, {20, 20, kBlue},
                {29, 29, kBlue},  {30, 20, kBlack}, {39, 29, kBlack}, {19, 10, kWhite}, {40, 29, kWhite},
                {25, 9, kWhite},  {25, 30, kWhite}};
  for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  TbPictureDispose(picture);
}

TEST_F(DrawPicture, DrawingKeepsToTheClipAndTheOrigin) {
  Handle picture = HandleOf(MakePicture(Rect{0, 0, 2, 2}, MakePng(2, 2, kQuadrants)));
  TbPortOriginSet(-5, -5);  // local 0,0 is surface pixel 5,5
  // The clip is in local coordinates, so with this origin it lets surface pixels 5 to 14 through
  // on both axes. The image's red quarter is also 10 x 10 and fills exactly that area.
  const Rect clip{0, 0, 10, 10};
  TbClipRectSet(&clip);
  const Rect into{0, 0, 20, 20};
  ASSERT_EQ(TbPictureDraw(picture, &into), noErr);
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_EQ(Pixel(14, 14), kRed);
  EXPECT_EQ(Pixel(15, 5), kWhite);  // green, but clipped
  EXPECT_EQ(Pixel(5, 15), kWhite);
  TbPictureDispose(picture);
}

TEST_F(DrawPicture, TransparentPixelsLeaveThePortAndHalfAlphaBlends) {
  TbImage* image = nullptr;
  const std::vector<uint8_t> png = MakePng(2, 1, {0x00000000, 0x800000FF});
  ASSERT_EQ(TbImageFromPng(png.data(), png.size(), &image), noErr);
  EXPECT_EQ(image->pixels[0] >> 24, 0u);
  const Rect into{0, 0, 1, 2};
  TbImagePlot(&into, image);
  EXPECT_EQ(Pixel(0, 0), kWhite);
  // Alpha 0x80 leaves 127/255 of the white below, so red and green come to about 0x7F while blue
  // stays 0xFF. The tolerance of 2 allows for rounding.
  EXPECT_TRUE(Near(Pixel(1, 0), 0xFF7F7FFF, 2)) << std::hex << Pixel(1, 0);
  TbImageDispose(image);
}

TEST_F(DrawPicture, JpegMadeByLibjpegDecodesAndDraws) {
  const std::vector<uint8_t> jpeg = MakeJpeg(16, 8, 0xFF2020, 0x2020FF);
  TbImage* image = nullptr;
  ASSERT_EQ(TbImageFromJpeg(jpeg.data(), jpeg.size(), &image), noErr);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 8);
  // Row 2, columns 2 and 13 of an image 16 wide: both stay clear of the colour change at column 8,
  // where JPEG blurs the halves into each other.
  EXPECT_TRUE(Near(image->pixels[2 * 16 + 2], 0xFFFF2020, 24)) << std::hex << image->pixels[2 * 16 + 2];
  EXPECT_TRUE(Near(image->pixels[2 * 16 + 13], 0xFF2020FF, 24)) << std::hex << image->pixels[2 * 16 + 13];
  TbImageDispose(image);

  // The same bytes as the body of a 'PICT', drawn at twice the size.
  Handle picture = HandleOf(MakePicture(Rect{0, 0, 8, 16}, jpeg));
  const Rect into{0, 0, 16, 32};
  ASSERT_EQ(TbPictureDraw(picture, &into), noErr);
  // At twice the size, surface pixel 4,8 shows image pixel 2,4 and 28,8 shows 14,4, again well
  // away from the middle.
  EXPECT_TRUE(Near(Pixel(4, 8), 0xFFFF2020, 24)) << std::hex << Pixel(4, 8);
  EXPECT_TRUE(Near(Pixel(28, 8), 0xFF2020FF, 24)) << std::hex << Pixel(28, 8);
  EXPECT_EQ(Pixel(32, 8), kWhite);
  TbPictureDispose(picture);
}

TEST_F(DrawPicture, DamagedPicturesGiveAStatusAndDrawNothing) {
  const std::vector<uint8_t> png = MakePng(2, 2, kQuadrants);
  const std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 0xFF0000, 0x0000FF);
  std::vector<uint8_t> flippedPng = png;
  const char kData[] = "IDAT";
  // Only four characters are searched for, leaving out the string's closing zero. The match must
  // be checked before its position is used as an index.
  const auto data = std::search(png.begin(), png.end(), kData, kData + 4);
  ASSERT_NE(data, png.end());
  // The four letters of the block's name come first, so offset 6 is the third byte of its data.
  // Flipping all its bits is certain to change it.
  flippedPng[size_t(data - png.begin()) + 6] ^= 0xFF;  // the image data's checksum no longer holds
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    OSErr status;
  } cases[] = {
      {"header cut short", {0x00, 0x0A, 0x00, 0x00}, kErrRecordTooShort},
      {"header alone", MakePicture(Rect{0, 0, 2, 2}, {}), kErrResourceBadFormat},
      {"body of no known kind", MakePicture(Rect{0, 0, 2, 2}, {'G', 'I', 'F', '8', '9', 'a'}), kErrResourceBadFormat},
      {"PNG cut short", MakePicture(Rect{0, 0, 2, 2}, {png.begin(), png.begin() + long(png.size()) - 20}),
       kErrResourceBadFormat},
      {"PNG with a damaged block", MakePicture(Rect{0, 0, 2, 2}, flippedPng), kErrResourceBadFormat},
      {"JPEG cut short", MakePicture(Rect{0, 0, 16, 16}, {jpeg.begin(), jpeg.begin() + long(jpeg.size()) / 2}),
       kErrResourceBadFormat},
      {"JPEG head alone", MakePicture(Rect{0, 0, 16, 16}, {0xFF, 0xD8, 0xFF, 0xE0, 0x00}), kErrResourceBadFormat},
  };
  const Rect into{0, 0, 40, 60};
  for (const Case& c : cases) {
    Handle picture = HandleOf(c.record);
    // Each record goes through drawing and through plain decoding, and both must give the same
    // status. The null image afterwards shows that a failed decode hands out nothing to dispose.
    EXPECT_EQ(TbPictureDraw(picture, &into), c.status) << c.what;
    EXPECT_TRUE(AllWhite()) << c.what;
    TbImage* image = nullptr;
    EXPECT_EQ(TbPictureDecode(c.record.data(), c.record.size(), &image), c.status) << c.what;
    EXPECT_EQ(image, nullptr) << c.what;
    TbPictureDispose(picture);
  }
  EXPECT_EQ(TbPictureDraw(0, &into), kErrNilHandle);
}

TEST_F(DrawPicture, ImagesOfForgedSizeAreRefused) {
  // A PNG header claiming more pixels than any picture may have.
  for (const uint32_t side : {uint32_t(kTbImageMaxSide + 1), 0x7FFFFFFFu}) {
    std::vector<uint8_t> png = MakePng(1, 1, {kRed});
    // In a PNG the width lies at bytes 16 to 19 and the height at 20 to 23, highest byte first, so
    // 0x7FFFFFFF is written as 7F FF FF FF in both.
    for (int i = 0; i < 4; ++i) png[16 + i] = png[20 + i] = uint8_t(side >> (24 - 8 * i));
    TbImage* image = nullptr;
    EXPECT_EQ(TbImageDecode(png.data(), png.size(), &image), kErrResourceBadFormat) << side;
    EXPECT_EQ(image, nullptr);
  }
}

}  // namespace
