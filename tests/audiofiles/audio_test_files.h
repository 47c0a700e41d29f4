// Small audio files of silence that the audio tests write byte by byte:
// WAVE (little-endian fields, the machine's own order) and AIFF.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/bytes.h"

// A WAVE file: format tag 1 (PCM), 3 (float) or any other.
inline std::string WaveBytes(uint32_t frames, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  const uint32_t frameBytes = channels * (bits / 8);
  const uint32_t data = frames * frameBytes;
  std::string bytes(44 + data, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(b, "RIFF", 4);
  StoreField<uint32_t>(b, 4, 36 + data);
  std::memcpy(b + 8, "WAVEfmt ", 8);
  StoreField<uint32_t>(b, 16, 16);
  StoreField<uint16_t>(b, 20, tag);
  StoreField<uint16_t>(b, 22, channels);
  StoreField<uint32_t>(b, 24, rate);
  StoreField<uint32_t>(b, 28, rate * frameBytes);
  StoreField<uint16_t>(b, 32, uint16_t(frameBytes));
  StoreField<uint16_t>(b, 34, bits);
  std::memcpy(b + 36, "data", 4);
  StoreField<uint32_t>(b, 40, data);
  return bytes;
}

// An AIFF file at a whole rate (its 80-bit extended form written by hand:
// the exponent, then the mantissa normalised to its top bit).
inline std::string AiffBytes(uint32_t frames, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint32_t data = frames * channels * (bits / 8);
  std::string bytes(54 + data, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(b, "FORM", 4);
  WriteBE32(b + 4, 46 + data);
  std::memcpy(b + 8, "AIFFCOMM", 8);
  WriteBE32(b + 16, 18);
  WriteBE16(b + 20, channels);
  WriteBE32(b + 22, frames);
  WriteBE16(b + 26, bits);
  int exponent = 31;
  while (!(rate & 0x80000000u)) {
    rate <<= 1;
    --exponent;
  }
  WriteBE16(b + 28, uint16_t(16383 + exponent));
  WriteBE32(b + 30, rate);
  std::memcpy(b + 38, "SSND", 4);
  WriteBE32(b + 42, 8 + data);
  return bytes;
}
