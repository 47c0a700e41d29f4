// One 32-bit field of a packed record read or written as a single atomic
// word, for the fields another thread reads while the user interface
// writes them. The records concerned sit at the start of aligned blocks
// with such fields on 4-byte offsets, so the word is aligned; it is named
// by record and offset because the compiler gives no aligned pointer to a
// member of a packed record.
#pragma once
#include <cstddef>
#include <cstdint>

template <typename Record>
int32_t LoadPackedWord(const Record* record, size_t offset) {
  return __atomic_load_n(reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(record) + offset),
                         __ATOMIC_RELAXED);
}

template <typename Record>
void StorePackedWord(Record* record, size_t offset, int32_t value) {
  __atomic_store_n(reinterpret_cast<int32_t*>(reinterpret_cast<char*>(record) + offset), value, __ATOMIC_RELAXED);
}
