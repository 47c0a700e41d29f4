// Pictures: images decoded from PNG or JPEG bytes, and the 'PICT' resources
// that hold one such image after their header (size word and frame, kept
// big-endian as stored), drawn scaled into a rectangle of the current port.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

struct TbImage {
  int32_t width, height;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, rows top first
};

// Images wider or taller than this are refused as damage: no picture of the
// program comes near it, and a forged size must not reserve gigabytes.
constexpr int32_t kTbImageMaxSide = 8192;

// The eight bytes every PNG file starts with.
inline constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The decoders give kErrResourceBadFormat for bytes that are not a whole
// image of their kind (and *out untouched), kErrMemFull without memory.
OSErr TbImageFromPng(const uint8_t* data, size_t size, TbImage** out);
// Whether the bytes open with the PNG signature.
bool TbImageIsPng(const uint8_t* data, size_t size);
// Grey and colour JPEG (baseline or progressive) through libjpeg.
OSErr TbImageFromJpeg(const uint8_t* data, size_t size, TbImage** out);
// PNG or JPEG, told apart by their signatures.
OSErr TbImageDecode(const uint8_t* data, size_t size, TbImage** out);
void TbImageDispose(TbImage* image);
// Draws the image scaled to the rectangle (local coordinates of the current
// port), blended over the port's pixels by its alpha, through the port's
// clip and visible region. Each pixel takes the image pixel whose area holds
// its top-left, so a picture drawn at its own size is copied exactly.
void TbImagePlot(const Rect* rect, const TbImage* image);

// The image of a 'PICT' record: the header as ParsePictureHeader reads it,
// then PNG or JPEG bytes to the end of the record. The parser's status for a
// short header, kErrResourceBadFormat for a body that is no image.
OSErr TbPictureDecode(const uint8_t* data, size_t size, TbImage** out);
// The 'PICT' of the id from the resource chain; 0 when missing.
Handle TbPictureGet(int16_t id);
// The picture's frame from its header; kErrNilHandle for no picture.
OSErr TbPictureFrameGet(Handle picture, Rect* out);
// Draws the picture scaled into the rectangle of the current port. A
// damaged picture draws nothing and gives the decoder's status.
OSErr TbPictureDraw(Handle picture, const Rect* rect);
// Releases a picture got from the resources, or frees a picture block the
// caller owns.
void TbPictureDispose(Handle picture);
