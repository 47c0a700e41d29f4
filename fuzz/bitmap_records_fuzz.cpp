// The readers of the headers of one-bit bitmaps and pictures over arbitrary
// bytes; the first byte chooses the reader and the rest is the resource.
// Whatever a header announces must lie inside the resource: every pixel
// byte a bitmap header admits is read, so a header that admits more than
// the block holds is caught by the sanitizer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "ui/bitmaps.h"
#include "ui/picture_offscreens.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

KESTEL_FUZZ_TARGET(bitmap_records_fuzz) {
  static const bool started = TbLayerInit(0x47) == noErr;
  Check(started);
  if (size < 1) return 0;
  const uint8_t choice = data[0] % 2;
  // An exact copy, so that a read past the record's end is a read past the
  // block.
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (choice == 0) {
    BitmapHeader header;
    if (!ReadBitmapHeader(bytes.data(), int32_t(bytes.size()), &header)) return 0;
    Check(header.width() >= 0 && header.height() >= 0 && header.width() <= header.rowBytes * 8);
    volatile uint8_t sum = 0;
    const uint8_t* rows = bytes.data() + kBitmapHeaderBytes;
    for (size_t i = 0; i < size_t(header.rowBytes) * size_t(header.height()); ++i) sum = uint8_t(sum + rows[i]);
    return 0;
  }
  const Handle picture = TbHandleNew(int32_t(bytes.size()));
  if (picture == 0) return 0;
  if (!bytes.empty()) std::memcpy(TbHandleDeref(picture), bytes.data(), bytes.size());
  Rect bounds{1, 2, 3, 4};
  if (GetPictureBoundsAuto(picture, &bounds) != noErr) Check(bounds.top == 0 && bounds.left == 0 && bounds.bottom == 0);
  TbHandleDispose(picture);
  return 0;
}
