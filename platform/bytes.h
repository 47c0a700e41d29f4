// Byte order and unaligned field access. Stored records are big-endian;
// memory is little-endian; records are read through memcpy, never through
// casts, because their fields are not aligned.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/status.h"

inline uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

// Bit 7 becomes bit 0: packed flag bytes are stored in the opposite order.
inline uint8_t ReverseBits(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

template <typename T>
inline T LoadField(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof(T));
  return value;
}

template <typename T>
inline void StoreField(void* base, size_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &value, sizeof(T));
}

inline uint16_t ReadBE16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint16_t(b[0] << 8 | b[1]);
}
inline uint32_t ReadBE32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline void WriteBE16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}
inline void WriteBE32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
inline void WriteBE64(void* p, uint64_t v) {
  WriteBE32(p, uint32_t(v >> 32));
  WriteBE32(static_cast<uint8_t*>(p) + 4, uint32_t(v));
}
inline void WriteLE16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline void WriteLE32(void* p, uint32_t v) {
  WriteLE16(p, uint16_t(v));
  WriteLE16(static_cast<uint8_t*>(p) + 2, uint16_t(v >> 16));
}

// In-place conversions of a field inside a record; the same call converts
// in either direction.
inline void SwapField16(void* base, size_t offset) {
  StoreField<uint16_t>(base, offset, Swap16(LoadField<uint16_t>(base, offset)));
}
inline void SwapField32(void* base, size_t offset) {
  StoreField<uint32_t>(base, offset, Swap32(LoadField<uint32_t>(base, offset)));
}
inline void SwapField64(void* base, size_t offset) {
  StoreField<uint64_t>(base, offset, Swap64(LoadField<uint64_t>(base, offset)));
}
// Swaps the first 16-bit field of a record; a record shorter than 2 bytes is
// left alone and kErrStoredRecordShort is returned.
inline OSErr SwapFirstWordChecked(void* record, int32_t size) {
  if (size < 2) return kErrStoredRecordShort;
  SwapField16(record, 0);
  return noErr;
}
