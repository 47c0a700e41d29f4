// The drawing layer's decoders of resource bytes over arbitrary input; the
// first byte chooses the decoder and the rest is the resource. What a
// decoder hands out must be exactly as large as it says, so every pixel is
// read through its size and a short buffer is caught by the sanitizer; on
// failure it must leave the caller's pointer alone.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_target.h"
#include "platform/draw/color_icon.h"
#include "platform/draw/icon.h"
#include "platform/draw/picture.h"
#include "platform/draw/pixpat.h"
#include "platform/status.h"

namespace {

enum class Decoder : uint8_t { kPicture, kImage, kIcon, kPixPattern, kColorIcon, kCount };

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The pixels must be as many as the size says; each is read through the
// stated size rather than the vector's, so that a size larger than the
// pixels reads past the block.
template <typename Decoded>
void CheckPixels(const Decoded& decoded) {
  Check(decoded.width >= 0 && decoded.height >= 0);
  Check(decoded.pixels.size() == size_t(decoded.width) * size_t(decoded.height));
  const uint32_t* pixels = decoded.pixels.data();
  volatile uint32_t sum = 0;
  for (int64_t at = 0; at < int64_t(decoded.width) * decoded.height; ++at) sum = sum + pixels[at];
}

void CheckDecoded(const TbImage& image) {
  Check(image.width > 0 && image.height > 0 && image.width <= kTbImageMaxSide && image.height <= kTbImageMaxSide);
  CheckPixels(image);
}

void CheckDecoded(const TbPixPattern& pattern) { CheckPixels(pattern); }

void CheckDecoded(const TbColorIcon& icon) {
  CheckPixels(icon);
  Check(icon.mask.size() == icon.pixels.size());
}

// Runs the decoder into a pointer holding a sentinel: on failure the
// sentinel must stay, on success the result is checked and disposed.
template <typename Result, typename Decode>
void Try(Decode decode, void (*dispose)(Result*)) {
  Result* const untouched = reinterpret_cast<Result*>(uintptr_t(0x10));
  Result* out = untouched;
  if (decode(&out) != noErr) {
    Check(out == untouched);
    return;
  }
  Check(out != nullptr && out != untouched);
  CheckDecoded(*out);
  dispose(out);
}

}  // namespace

KESTEL_FUZZ_TARGET(draw_records_fuzz) {
  if (size == 0) return 0;
  const auto decoder = Decoder(data[0] % uint8_t(Decoder::kCount));
  // An icon's wanted size from the rest of the first byte: 0 to 408
  // pixels, both below and above every image of a directory.
  const int32_t iconPixels = data[0] / uint8_t(Decoder::kCount) * 8;
  // An exact copy of the resource, so that a read past its end is caught.
  const size_t length = size - 1;
  std::unique_ptr<uint8_t[]> copy(length ? new uint8_t[length] : nullptr);
  if (length) std::memcpy(copy.get(), data + 1, length);
  const uint8_t* bytes = copy.get();

  switch (decoder) {
    case Decoder::kPicture:
      Try<TbImage>([&](TbImage** out) { return TbPictureDecode(bytes, length, out); }, TbImageDispose);
      break;
    case Decoder::kImage:
      Try<TbImage>([&](TbImage** out) { return TbImageDecode(bytes, length, out); }, TbImageDispose);
      break;
    case Decoder::kIcon:
      Try<TbImage>([&](TbImage** out) { return TbIconImageDecode(bytes, length, iconPixels, out); }, TbImageDispose);
      break;
    case Decoder::kPixPattern:
      Try<TbPixPattern>([&](TbPixPattern** out) { return TbPixPatternFromRecord(bytes, length, out); },
                        TbPixPatternDispose);
      break;
    case Decoder::kColorIcon:
      Try<TbColorIcon>([&](TbColorIcon** out) { return TbColorIconFromRecord(bytes, length, out); },
                       TbColorIconDispose);
      break;
    case Decoder::kCount:
      break;
  }
  return 0;
}
