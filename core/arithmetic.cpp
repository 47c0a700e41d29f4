// The rounding half is always half the divisor's magnitude, so a negative
// divisor rounds like a positive one instead of pulling results toward zero.
#include "core/arithmetic.h"

#include <algorithm>
#include <cstdlib>

#include "core/random.h"

namespace {
// Truncating division in 64 bits, keeping the low 32 bits of the quotient.
int32_t Low32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

int64_t RoundedQuotient(int64_t dividend, int64_t divisor) {
  if (divisor == 0) return dividend;
  int64_t half = std::llabs(divisor) / 2;
  return (dividend >= 0 ? dividend + half : dividend - half) / divisor;
}
}  // namespace

int32_t DivRounded(int32_t d, int32_t n) { return Low32(RoundedQuotient(n, d)); }

int32_t DivModRounded(int32_t a, int32_t b, int32_t* remainder) {
  int64_t divisor = b == 0 ? 1 : b;
  int64_t half = divisor / 2;
  if ((a < 0) != (divisor < 0)) half = -half;
  int64_t adjusted = int64_t(a) + half;
  if (remainder) *remainder = Low32(adjusted % divisor);
  return Low32(adjusted / divisor);
}

int32_t MulDivRounded(int32_t a, int32_t b, int32_t c) {
  return Low32(RoundedQuotient(int64_t(a) * b, c));
}

uint8_t SetBitInByte(uint8_t* byte, int16_t bit, int16_t flag) {
  uint8_t mask = uint8_t(1u << (bit & 7));
  *byte = flag ? uint8_t(*byte | mask) : uint8_t(*byte & ~mask);
  return *byte;
}

int32_t RandomBelow(uint16_t n) {
  if (n < 2) return 0;
  int32_t sample = int16_t(MwcRandom());
  return int32_t(uint32_t(sample) % n);
}

int32_t RandomSigned(int16_t n) {
  if (n == 0) return 0;
  int32_t sample = int16_t(MwcRandom());
  return sample % n;
}

int32_t RandomBetween(int32_t a, int32_t b) {
  if (a == b) return a;
  int32_t low = std::min(a, b);
  int32_t high = std::max(a, b);
  uint16_t width = uint16_t(uint64_t(int64_t(high) - low + 1));
  return low + RandomBelow(width);
}

int16_t CountBits64(int16_t bitCount, uint64_t value) {
  if (bitCount > 0 && bitCount < 64) value &= (uint64_t(1) << bitCount) - 1;
  // Zero low bytes are passed over at once.
  while (value != 0 && (value & 0xFF) == 0) value >>= 8;
  int16_t count = 0;
  for (; value != 0; value &= value - 1) ++count;
  return count;
}
