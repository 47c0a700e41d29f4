// Sorting with caller-supplied comparison and exchange, and a bubble sort of
// signed bytes. The sort passes the array, two indexes and the context value
// through to the callbacks unchanged; only they understand the array.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Negative, 0 or positive for element i against element j.
using SortCompare = int32_t (*)(void* array, int32_t i, int32_t j, uintptr_t context);
// Exchanges elements i and j.
using SortSwap = void (*)(void* array, int32_t i, int32_t j, uintptr_t context);

// Sorts elements lo..hi inclusive; lo >= hi calls neither callback.
void QuickSortRange(void* array, int32_t lo, int32_t hi, uintptr_t context, SortCompare compare,
                    SortSwap swap);

// Name entries: 4 bytes each, the last two a native 16-bit offset of a
// length-prefixed name in the block (a Handle) given as context. A name that
// does not lie whole inside the block compares as the empty name.
int32_t CompareNameEntries(void* array, int32_t i, int32_t j, uintptr_t context);
void SwapNameEntries(void* array, int32_t i, int32_t j, uintptr_t context);

// Signed bytes, ascending; a non-zero context sorts descending.
int32_t CompareSignedBytes(void* array, int32_t i, int32_t j, uintptr_t context);
void SwapSignedBytes(void* array, int32_t i, int32_t j, uintptr_t context);

// Sorts signed bytes ascending in place.
void BubbleSortBytes(int8_t* bytes, int32_t count);
