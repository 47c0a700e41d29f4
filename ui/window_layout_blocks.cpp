// Blocks that come with a window layout in older forms: the editor track
// slots, once eight 16-byte halves and then sixteen 32-byte entries, and the
// layout record of before the stacking depths had their place. Every form
// is widened in place from the end backwards, so no entry is overwritten
// before it has moved, and bytes the old form never held are zero.
#include <algorithm>
#include <cstring>

#include "core/memory_helpers.h"
#include "docs/file_stream.h"
#include "docs/section_records.h"
#include "model/document_header.h"
#include "platform/memory.h"
#include "ui/window_layout.h"

namespace {

constexpr int32_t kSlotCount = 16;
constexpr int32_t kSlotSize = 44, kOldSlotSize = 32, kOldestHalfSize = 16;
constexpr int32_t kSlotsSize = kSlotCount * kSlotSize;        // 704
constexpr int32_t kOldestSlotsLimit = 255;                    // at most: 16-byte halves
constexpr int32_t kOldestSpread = 8;
// Byte 15 held the row height of older files; 255 once it has been taken.
constexpr int32_t kSlotOldMarker = 15, kSlotRowHeight = 22;
constexpr uint8_t kSlotConverted = 255;
constexpr uint16_t kRowHeightInMarkerBefore = 1616;

// The old layout record's pieces and where they go.
constexpr int32_t kOldLayoutRects = 128, kOldLayoutDepths = 128, kOldLayoutDepthCount = 16;
constexpr int32_t kOldLayoutVisible = 144, kOldLayoutSlotsSlot = 146;
constexpr int32_t kOldLayoutReadSize = kOldLayoutSlotsSlot + int32_t(sizeof(DocumentBlockSlot));

OSErr Resize(Handle block, int32_t size) {
  const int32_t old = TbHandleSize(block);
  const OSErr status = SetHandleSizeChecked(block, size);
  if (status == noErr && size > old) std::memset(static_cast<uint8_t*>(TbHandleDeref(block)) + old, 0, size_t(size - old));
  return status;
}

OSErr Drop(DocumentBlockSlot* slot) {
  DisposeHandleAndClear(&slot->presence);
  return kErrMemFull;
}

}  // namespace

OSErr ConvertEditorSlotsBlock(DocumentBlockSlot* slot, bool swap) {
  const OSErr status = ReadHandleBlock(slot, false);
  const Handle block = slot->presence;
  if (status != noErr || block == 0) return status;
  int32_t size = TbHandleSize(block);
  if (size <= kOldestSlotsLimit) {
    if (Resize(block, kOldestSpread * kOldSlotSize) != noErr) return Drop(slot);
    auto* bytes = static_cast<uint8_t*>(TbHandleDeref(block));
    for (int32_t i = kOldestSpread - 1; i >= 0; --i) {
      std::memmove(bytes + i * kOldSlotSize, bytes + i * kOldestHalfSize, kOldestHalfSize);
      std::memset(bytes + i * kOldSlotSize + kOldestHalfSize, 0, kOldSlotSize - kOldestHalfSize);
    }
    size = kOldestSpread * kOldSlotSize;
  }
  if (size < kSlotsSize) {
    if (Resize(block, kSlotsSize) != noErr) return Drop(slot);
    auto* bytes = static_cast<uint8_t*>(TbHandleDeref(block));
    for (int32_t i = kSlotCount - 1; i >= 0; --i) {
      uint8_t* to = bytes + i * kSlotSize;
      std::memmove(to, bytes + i * kOldSlotSize, kOldSlotSize);
      std::memset(to + 2, 0, 4);
      std::memset(to + kOldSlotSize, 0, kSlotSize - kOldSlotSize);
    }
  }
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(block));
  if (swap) SwapEditorTrackSlots(bytes, kSlotsSize);
  for (int32_t i = 0; i < kSlotCount; ++i) {
    uint8_t* entry = bytes + i * kSlotSize;
    const auto marker = int8_t(entry[kSlotOldMarker]);
    if (marker < 0) continue;
    if (gDocHeader.versionWord < kRowHeightInMarkerBefore) {
      const int16_t height = marker;
      std::memcpy(entry + kSlotRowHeight, &height, sizeof(height));
    }
    entry[kSlotOldMarker] = kSlotConverted;
  }
  return noErr;
}

OSErr ConvertOldLayoutRecord(Handle* slot) {
  if (*slot == 0) return noErr;
  uint8_t old[kOldLayoutReadSize] = {};
  std::memcpy(old, TbHandleDeref(*slot), size_t(std::min(TbHandleSize(*slot), kOldLayoutReadSize)));
  TbHandleDispose(*slot);
  *slot = TbHandleNew(kOldWindowLayoutSize);
  if (*slot == 0) return kErrMemFull;
  WindowLayoutRecord layout{};
  std::memcpy(layout.rects, old, kOldLayoutRects);
  std::memcpy(layout.depths, old + kOldLayoutDepths, kOldLayoutDepthCount);
  uint16_t visible = 0;
  std::memcpy(&visible, old + kOldLayoutVisible, sizeof(visible));
  layout.visibleBits[0] = visible;
  std::memcpy(&layout.oldSlotsPresence, old + kOldLayoutSlotsSlot, sizeof(DocumentBlockSlot));
  std::memcpy(TbHandleDeref(*slot), &layout, kOldWindowLayoutSize);
  return noErr;
}
