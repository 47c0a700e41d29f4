// Rounding integer arithmetic and random ranges on signed 32-bit values.
// Products and sums are formed in 64 bits; results keep the low 32 bits.
// A divisor of 0 divides by 1 (MulDivRounded: the low 32 bits of a*b).
#pragma once
#include <cstdint>

// n / d rounded to nearest, halves away from zero.
int32_t DivRounded(int32_t d, int32_t n);
// The quotient of a / b rounded to nearest (halves away from zero); the
// remainder of the adjusted dividend goes to *remainder when given.
int32_t DivModRounded(int32_t a, int32_t b, int32_t* remainder);
// a*b/c with a 64-bit product, rounded half away from zero.
int32_t MulDivRounded(int32_t a, int32_t b, int32_t c);
// A whole as a percentage.
constexpr int32_t kWholePercent = 100;
// Sets (flag non-zero) or clears bit `bit` (0..7) of *byte; the new byte.
uint8_t SetBitInByte(uint8_t* byte, int16_t bit, int16_t flag);
// The set bits among the low bitCount bits (0: all 64) of the value.
int16_t CountBits64(int16_t bitCount, uint64_t value);

// 0..n-1 from one MwcRandom sample; 0 without a sample when n < 2.
int32_t RandomBelow(uint16_t n);
// -(|n|-1)..|n|-1, the sign that of the sample; 0 without a sample when n is 0.
int32_t RandomSigned(int16_t n);
// A value in the closed range between a and b in either order; a without a
// sample when a equals b.
int32_t RandomBetween(int32_t a, int32_t b);
