// Every decoder checks the whole input before it hands out an image, so a
// damaged resource or file never draws half a picture.
#include "platform/draw/picture.h"

#include <cairo.h>
// jpeglib.h names FILE without including stdio.h itself.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/bytes.h"
#include "platform/draw/compose.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"

namespace {

// Turns PNG or JPEG bytes into heap images with straight alpha and draws them, either on their own
// or as the body of a 'PICT' record. The byte-level calls choose a decoder by signature; the
// picture calls parse the record header first and pass the remaining bytes to the same decoders.
// Each decoder fills a local image and gives it to Hand as its last step, so the caller's pointer
// is written only on success. The caller then owns the image until TbImageDispose.
constexpr uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};
// The size word takes two bytes and the frame four sides of two bytes, 2 + 4 * 2 = 10; the image
// bytes follow at once.
constexpr size_t kPictureHeaderBytes = 10;

// The length is tested before memcmp, so input shorter than the signature is a mismatch and is not
// read past its end.
bool StartsWith(const uint8_t* data, size_t size, const uint8_t* signature, size_t length) {
  return data != nullptr && size >= length && std::memcmp(data, signature, length) == 0;
}

// The sides come in as 64-bit values so that libjpeg's unsigned dimensions cannot turn negative on
// the way. With both sides at most 8192 an image has at most 67,108,864 pixels, 256 MiB at four
// bytes each.
bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kTbImageMaxSide && height <= kTbImageMaxSide;
}

// Moving the image takes over its pixel buffer, so no second copy of the pixels is made and only
// the small TbImage object itself can fail to allocate here.
OSErr Hand(TbImage&& image, TbImage** out) {
  auto* made = new (std::nothrow) TbImage(std::move(image));
  if (made == nullptr) return kErrMemFull;
  *out = made;
  return noErr;
}

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// Cairo wants exactly the length it asks for, so a short remainder is an error and not a partial
// read: at 96 of 100 bytes, a request for 8 fails. The position advances only after this test, so
// it never passes the size and the subtraction cannot wrap.
cairo_status_t ReadPng(void* closure, unsigned char* into, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->size - source->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(into, source->data + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// libjpeg reports a fatal error by calling error_exit, which must not
// return; it jumps back to the decoder instead of ending the process.
struct JpegError {
  // Must stay the first member: libjpeg knows only the address of this manager, and JpegFail casts
  // it back to the whole JpegError to reach the jump buffer.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1); }
// Replaces the output to stderr. Warnings are still counted in num_warnings, which DecodeJpeg
// reads at the end.
void JpegQuiet(j_common_ptr) {}

// Only trivially destructible objects live in the frame that longjmp
// returns to; the row buffer belongs to libjpeg's pool.
OSErr DecodeJpeg(const uint8_t* data, size_t size, TbImage* image) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.output_message = JpegQuiet;
  // Control comes back here with 1 from a fatal libjpeg error further down. It is set up before
  // jpeg_create_decompress because that call can fail too. Pixels already written stay in the
  // caller's image, which TbImageFromJpeg then drops.
  if (setjmp(error.back) != 0) {
    jpeg_destroy_decompress(&info);
    return kErrResourceBadFormat;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header sets the output parameters to their defaults, so this choice has to come
  // after it and before decompression starts. With RGB a grey file also yields three samples per
  // pixel, as the row loop expects.
  info.out_color_space = JCS_RGB;
  // Works out the output size without decoding, so the size can be refused before pixels are
  // reserved.
  jpeg_calc_output_dimensions(&info);
  if (!SizeAllowed(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return kErrResourceBadFormat;
  }
  OSErr status = noErr;
  // Caught here so that the libjpeg object is destroyed before the function returns.
  try {
    image->pixels.assign(size_t(info.output_width) * info.output_height, 0);
  } catch (const std::bad_alloc&) {
    status = kErrMemFull;
  }
  if (status != noErr) {
    jpeg_destroy_decompress(&info);
    return status;
  }
  image->width = int32_t(info.output_width);
  image->height = int32_t(info.output_height);
  jpeg_start_decompress(&info);
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * 3, 1);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline, which also
    // drives the loop.
    uint32_t* into = image->pixels.data() + size_t(info.output_scanline) * info.output_width;
    jpeg_read_scanlines(&info, row, 1);
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      const JSAMPLE* rgb = row[0] + x * 3;
      // JPEG carries no alpha, so each pixel is opaque: samples 0x12, 0x34, 0x56 become
      // 0xFF123456.
      into[x] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
  }
  // A stream cut short ends in grey filler with only a warning; that is
  // damage here.
  const bool whole = error.manager.num_warnings == 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return whole ? noErr : kErrResourceBadFormat;
}

// Premultiplied "over": the surface holds premultiplied pixels.
uint32_t Over(uint32_t under, uint32_t argb) {
  const uint32_t alpha = argb >> 24;
  if (alpha == 0xFF) return argb;
  if (alpha == 0) return under;
  uint32_t out = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    // The alpha channel is blended as if its source were 255, which gives alpha + below * (1 -
    // alpha). Adding 127 rounds to the nearest value. For 0x80FF0000 over 0xFF000000, red is (255
    // * 128 + 127) / 255 = 128 and alpha stays 255, so the result is 0xFF800000.
    const uint32_t source = shift == 24 ? 0xFF : (argb >> shift) & 0xFF;
    const uint32_t below = (under >> shift) & 0xFF;
    out |= ((source * alpha + below * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

bool TbImageIsPng(const uint8_t* data, size_t size) {
  return StartsWith(data, size, kPngSignature, sizeof kPngSignature);
}

OSErr TbImageFromPng(const uint8_t* data, size_t size, TbImage** out) {
  if (out == nullptr || !TbImageIsPng(data, size)) return kErrResourceBadFormat;
  // The size in the leading IHDR block is checked before cairo reserves
  // the pixels for it.
  constexpr size_t kWidthAt = 16, kHeightAt = 20;
  // Eight signature bytes, a four-byte length and a four-byte type precede the width, so both
  // sides end at byte 24. The size test runs first and keeps the reads inside the data.
  if (size < kHeightAt + 4 || !SizeAllowed(ReadBE32(data + kWidthAt), ReadBE32(data + kHeightAt)))
    return kErrResourceBadFormat;
  PngSource source{data, size, 0};
  cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(ReadPng, &source);
  // cairo reports libpng's complaints about damaged data as a lack of
  // memory, so every failure to decode counts as damage.
  if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
    // On failure cairo returns a surface in an error state, not null, and it may be destroyed like
    // any other.
    cairo_surface_destroy(decoded);
    return kErrResourceBadFormat;
  }
  TbImage image{cairo_image_surface_get_width(decoded), cairo_image_surface_get_height(decoded), {}};
  if (!SizeAllowed(image.width, image.height)) {
    cairo_surface_destroy(decoded);
    return kErrResourceBadFormat;
  }
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(decoded);
  const unsigned char* bytes = cairo_image_surface_get_data(decoded);
  const int32_t stride = cairo_image_surface_get_stride(decoded);
  const bool hasAlpha = cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32;
  for (int32_t y = 0; y < image.height; ++y) {
    // Rows are found by the stride in bytes, since cairo may pad a row beyond its width.
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + y * stride);
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t pixel = row[x];
      const uint32_t alpha = hasAlpha ? pixel >> 24 : 0xFF;
      // Cairo stores colour multiplied by alpha, while TbImage holds it plain, so it is divided
      // back with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0
      // must be kept out, as it would divide by zero; such pixels are stored as 0.
      if (alpha != 0xFF && alpha != 0) {
        uint32_t plain = 0;
        for (int shift = 0; shift < 24; shift += 8)
          plain |= std::min<uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha) << shift;
        pixel = plain;
      }
      image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = alpha << 24 | (alpha == 0 ? 0 : pixel & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(decoded);
  return Hand(std::move(image), out);
}

OSErr TbImageFromJpeg(const uint8_t* data, size_t size, TbImage** out) {
  if (out == nullptr || !StartsWith(data, size, kJpegSignature, sizeof kJpegSignature)) return kErrResourceBadFormat;
  TbImage image{0, 0, {}};
  if (OSErr status = DecodeJpeg(data, size, &image)) return status;
  return Hand(std::move(image), out);
}

OSErr TbImageDecode(const uint8_t* data, size_t size, TbImage** out) {
  // Whatever lacks the JPEG signature goes to the PNG decoder, which tests its own signature and
  // refuses the rest.
  if (StartsWith(data, size, kJpegSignature, sizeof kJpegSignature)) return TbImageFromJpeg(data, size, out);
  return TbImageFromPng(data, size, out);
}

void TbImageDispose(TbImage* image) { delete image; }

void TbImagePlot(const Rect* rect, const TbImage* image) {
  if (image == nullptr) return;
  // The callback gets a port pixel by reference and an index into the image's pixels, and blends
  // in place.
  PlotScaled(rect, image->width, image->height,
             [image](uint32_t& pixel, size_t at) { pixel = Over(pixel, image->pixels[at]); });
}

OSErr TbPictureDecode(const uint8_t* data, size_t size, TbImage** out) {
  PictureHeader header;
  // Has to succeed before the header is skipped: for a size under 10 the subtraction below would
  // wrap to a huge length.
  if (OSErr status = ParsePictureHeader(data, size, &header)) return status;
  return TbImageDecode(data + kPictureHeaderBytes, size - kPictureHeaderBytes, out);
}

Handle TbPictureGet(int16_t id) { return TbResourceGet(FourCC("PICT"), id); }

OSErr TbPictureFrameGet(Handle picture, Rect* out) {
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(TbHandleDerefSized(picture, &size));
  if (data == nullptr || out == nullptr) return kErrNilHandle;
  PictureHeader header;
  if (OSErr status = ParsePictureHeader(data, size_t(size), &header)) return status;
  *out = header.frame;
  return noErr;
}

OSErr TbPictureDraw(Handle picture, const Rect* rect) {
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(TbHandleDerefSized(picture, &size));
  if (data == nullptr) return kErrNilHandle;
  TbImage* image = nullptr;
  // The picture is decoded anew for each draw and freed right after, so no image is kept between
  // calls.
  if (OSErr status = TbPictureDecode(data, size_t(size), &image)) return status;
  TbImagePlot(rect, image);
  TbImageDispose(image);
  return noErr;
}

void TbPictureDispose(Handle picture) {
  if (picture == 0) return;
  // A handle that came from the resources goes back through the resource calls; other blocks are
  // freed directly.
  if ((TbHandleStateGet(picture) & kHandleResource) != 0) {
    TbResourceRelease(picture);
  } else {
    TbHandleDispose(picture);
  }
}
