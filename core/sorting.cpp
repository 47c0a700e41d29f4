// The quicksort recurses into the smaller part and loops over the larger,
// so its depth stays logarithmic whatever the data; each part is
// partitioned exactly as the pivot rule says, so the result does not depend
// on which part goes first.
#include "core/sorting.h"

#include <cstring>
#include <utility>

#include "core/small_utilities.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
// Sorts by index through the caller's compare and swap, with context handed on to both, so
// QuickSortRange knows nothing of the element type. Partition parks the middle element at hi as
// the pivot, splits the range around it and returns its final index, which later rounds leave out.
// Equal elements may change order. Compare and swap pairs for name entries and signed bytes
// follow, and BubbleSortBytes is a separate sort that works in place.
int32_t Partition(void* array, int32_t lo, int32_t hi, uintptr_t context, SortCompare compare,
                  SortSwap swap) {
  // Added in 64 bits, because the sum of two large indices can overflow 32.
  int32_t middle = int32_t((int64_t(lo) + hi) >> 1);
  swap(array, middle, hi, context);  // element hi is the pivot
  int32_t i = lo;
  int32_t j = hi;
  for (;;) {
    bool scanEnded = false;
    while (compare(array, i, hi, context) <= 0) {
      // Without this stop the scan would run past hi, where the pivot compares equal to itself.
      if (i >= j) {
        scanEnded = true;
        break;
      }
      ++i;
    }
    if (scanEnded || j <= i) break;
    while (compare(array, j, hi, context) >= 0 && j > i) --j;
    if (i >= j) break;
    swap(array, i, j, context);
  }
  // Nothing before i sorts after the pivot and nothing from i on sorts before it, so the pivot
  // belongs at i.
  if (i != hi) swap(array, i, hi, context);
  return i;
}
}  // namespace

void QuickSortRange(void* array, int32_t lo, int32_t hi, uintptr_t context, SortCompare compare,
                    SortSwap swap) {
  while (lo < hi) {
    int32_t p = Partition(array, lo, hi, context, compare, swap);
    // With lo 0, hi 9 and p 2, the call takes 0..1 and the loop goes on with 3..9.
    if (p - lo < hi - p) {
      QuickSortRange(array, lo, p - 1, context, compare, swap);
      lo = p + 1;
    } else {
      QuickSortRange(array, p + 1, hi, context, compare, swap);
      hi = p - 1;
    }
  }
}

namespace {
constexpr int32_t kNameEntrySize = 4;
constexpr size_t kNameOffsetField = 2;
const uint8_t kEmptyName[1] = {0};

const uint8_t* EntryName(const void* array, int32_t index, Handle names) {
  auto* entry = static_cast<const uint8_t*>(array) + int64_t(index) * kNameEntrySize;
  uint16_t offset = LoadField<uint16_t>(entry, kNameOffsetField);
  int32_t size = TbHandleSize(names);
  const auto* base = static_cast<const uint8_t*>(TbHandleDeref(names));
  // The length byte and its characters must both fit: at offset 6 of a 10-byte block a name may
  // have 3 characters, and a length of 4 reads as empty.
  if (!base || offset >= size || base[offset] >= size - offset) return kEmptyName;
  return base + offset;
}
}  // namespace

int32_t CompareNameEntries(void* array, int32_t i, int32_t j, uintptr_t context) {
  Handle names = Handle(context);
  return ComparePStrings(EntryName(array, i, names), EntryName(array, j, names));
}

void SwapNameEntries(void* array, int32_t i, int32_t j, uintptr_t /*context*/) {
  auto* entries = static_cast<uint8_t*>(array);
  uint8_t held[kNameEntrySize];
  std::memcpy(held, entries + int64_t(i) * kNameEntrySize, kNameEntrySize);
  // memmove allows i and j to be the same entry.
  std::memmove(entries + int64_t(i) * kNameEntrySize, entries + int64_t(j) * kNameEntrySize, kNameEntrySize);
  std::memcpy(entries + int64_t(j) * kNameEntrySize, held, kNameEntrySize);
}

int32_t CompareSignedBytes(void* array, int32_t i, int32_t j, uintptr_t context) {
  const auto* bytes = static_cast<const int8_t*>(array);
  // Bytes compare as signed, so 0xFF (-1) comes before 0. A nonzero context reverses the order.
  int32_t order = (bytes[i] > bytes[j]) - (bytes[i] < bytes[j]);
  return context ? -order : order;
}

void SwapSignedBytes(void* array, int32_t i, int32_t j, uintptr_t /*context*/) {
  auto* bytes = static_cast<int8_t*>(array);
  std::swap(bytes[i], bytes[j]);
}

void BubbleSortBytes(int8_t* bytes, int32_t count) {
  int32_t n = count;
  int32_t last;
  do {
    last = 0;
    for (int32_t i = 1; i < n; ++i) {
      if (bytes[i - 1] > bytes[i]) {
        std::swap(bytes[i - 1], bytes[i]);
        last = i;
      }
    }
    // Everything from the last swap on is in place, so the next pass stops there. 3 1 2 5 becomes
    // 1 2 3 5 with last = 2, and the next pass compares only the first pair.
    n = last;
  } while (last > 1);
}
