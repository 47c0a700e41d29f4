// String resources: 'STR ' (one length-prefixed string) and 'STR#' (a
// big-endian 16-bit count, then that many packed length-prefixed strings).
// Both are plain bytes, so they need no swapper; a list whose strings run
// past its end yields nothing beyond its last whole string.
#include <cstring>

#include "platform/bytes.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/resource_chain.h"
#include "platform/resources.h"

bool TbStringListEntry(const uint8_t* list, size_t size, int16_t index, StringPtr out) {
  if (list == nullptr || size < 2 || index < 1 || index > ReadBE16(list)) return false;
  size_t at = 2;
  for (int16_t i = 1; i < index; ++i) {
    if (at >= size) return false;
    at += 1 + size_t(list[at]);
  }
  if (at >= size || at + 1 + list[at] > size) return false;
  std::memcpy(out, list + at, 1 + size_t(list[at]));
  return true;
}

void TbStringListGet(StringPtr out, int16_t id, int16_t index) {
  if (out == nullptr) return;
  out[0] = 0;
  if (!TbLayerStarted()) return;
  std::lock_guard<std::recursive_mutex> guard(ResourceLock());
  Handle list = TbResourceGet(FourCC("STR#"), id);
  if (list == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(list));
  if (!TbStringListEntry(bytes, size_t(TbHandleSize(list)), index, out)) {
    out[0] = 0;
    ResourceErrorSet(kErrResNotFound);
  }
}

int16_t TbStringListCount(int16_t id) {
  const Handle list = TbResourceGet(FourCC("STR#"), id);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(list == 0 ? nullptr : TbHandleDerefSized(list, &size));
  return bytes == nullptr || size < 2 ? 0 : int16_t(ReadBE16(bytes));
}

Handle TbStringHandleGet(int16_t id) { return TbResourceGet(FourCC("STR "), id); }
