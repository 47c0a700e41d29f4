/*
 * Builds the list of output names from the audio driver, and converts and checks lists that come
 * from a file. The count is held in native order in memory, so a list read from a file goes
 * through SwapDeviceNameListCount before OutputNameListFits, which reads the count natively.
 */
#include "docs/output_name_list.h"

#include <algorithm>
#include <cstdint>

#include "core/memory_helpers.h"
#include "core/pascal_string_lists.h"
#include "model/audio_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {
constexpr int32_t kCountBytes = 2;
}  // namespace

void BuildDriverOutputNameList(const AudioDriverOps* driver, Handle* out) {
  DisposeHandleAndClear(out);
  if (driver == nullptr) return;
  // Clamped to what the u16 count can hold; a negative answer becomes an empty list.
  const int32_t count = std::max<int32_t>(0, std::min<int32_t>(gAudioEngine.AudioDriverOutputPairCount(driver), UINT16_MAX));
  // The count and as many empty names.
  const Handle list = TbHandleNewZeroed(kCountBytes + count);
  if (list == 0) return;
  StoreField<uint16_t>(TbHandleDeref(list), 0, uint16_t(count));
  for (int32_t i = 0; i < count; ++i) {
    Str255 name;
    gAudioEngine.AudioDriverOutputName(driver, i, name);
    // One name that cannot be stored discards the whole list, so *out never receives a partial
    // one.
    if (SetPStringListItem(list, i, name) != noErr) {
      TbHandleDispose(list);
      return;
    }
  }
  *out = list;
}

OSErr SwapDeviceNameListCount(Handle list) {
  if (list == 0 || TbHandleSize(list) < kCountBytes) return kErrStoredRecordShort;
  SwapField16(TbHandleDeref(list), 0);
  return noErr;
}

bool OutputNameListFits(Handle list) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(list, &size));
  if (bytes == nullptr || size < kCountBytes) return false;
  return SkipPascalStrings(bytes + kCountBytes, LoadField<uint16_t>(bytes, 0), bytes + size) != nullptr;
}
