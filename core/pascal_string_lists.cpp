// A list's block is addressed again after every resize: the block may move.
#include "core/pascal_string_lists.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "platform/bytes.h"
#include "platform/memory.h"

const uint8_t* SkipPascalStrings(const uint8_t* start, int32_t n, const uint8_t* end) {
  const uint8_t* p = start;
  for (int32_t i = 0; i < n; ++i) {
    if (p >= end || end - p < 1 + *p) return nullptr;
    p += 1 + *p;
  }
  return p;
}

namespace {
constexpr int32_t kCountSize = 2;

// Byte offset of item `index` in the list block, or -1 when the list does
// not hold a whole item there.
int32_t ItemOffset(Handle list, int32_t index) {
  int32_t size = TbHandleSize(list);
  const auto* base = static_cast<const uint8_t*>(TbHandleDeref(list));
  if (!base || size < kCountSize || index < 0) return -1;
  if (index >= LoadField<uint16_t>(base, 0)) return -1;
  const uint8_t* end = base + size;
  const uint8_t* item = SkipPascalStrings(base + kCountSize, index, end);
  if (!item || SkipPascalStrings(item, 1, end) == nullptr) return -1;
  return int32_t(item - base);
}
}  // namespace

StringPtr GetPStringListItem(Handle list, StringPtr out, int32_t index) {
  out[0] = 0;
  if (!list) return out;
  int32_t offset = ItemOffset(list, index);
  if (offset >= 0) CopyPascalString(static_cast<const uint8_t*>(TbHandleDeref(list)) + offset, out);
  return out;
}

OSErr SetPStringListItem(Handle list, int32_t index, ConstStringPtr text) {
  if (!list) return kErrParam;
  int32_t offset = ItemOffset(list, index);
  if (offset < 0) return kErrParam;
  // The text may lie inside the list itself, which a resize can move.
  Str255 copy;
  CopyPascalString(text, copy);
  int32_t size = TbHandleSize(list);
  auto* base = static_cast<uint8_t*>(TbHandleDeref(list));
  int32_t oldItem = 1 + base[offset];
  int32_t newItem = 1 + copy[0];
  int32_t tail = size - (offset + oldItem);
  int32_t delta = newItem - oldItem;
  if (delta > 0) {
    OSErr status = SetHandleSizeChecked(list, size + delta);
    if (status != noErr) return status;
    base = static_cast<uint8_t*>(TbHandleDeref(list));
  }
  std::memmove(base + offset + newItem, base + offset + oldItem, size_t(tail));
  std::memcpy(base + offset, copy, size_t(newItem));
  // A shrink goes last: until then the bytes it drops are still in the block.
  return delta < 0 ? SetHandleSizeChecked(list, size + delta) : noErr;
}
