// Multiply-with-carry generator of order four. The carry keeps the whole high
// word of the 64-bit sum (no mask): replayed seeds depend on that exactly.
#include "core/random.h"

#include "core/win32_helpers.h"

RandomState gRandomState = {};
uint8_t gRandomBitCount = 0;
uint32_t gRandomBitBuffer = 0;

uint32_t MwcRandom() {
  RandomState& s = gRandomState;
  uint64_t sum = 5115ull * s.x0 + 1776ull * s.x1 + 1492ull * s.x2 + 2111111111ull * s.x3 + s.c;
  s.x3 = s.x2;
  s.x2 = s.x1;
  s.x1 = s.x0;
  s.x0 = uint32_t(sum);
  s.c = uint32_t(sum >> 32);
  return s.x0;
}

void SeedRandomFromFileTime(double fileTime) {
  // A time outside the 64-bit range (or not a number) seeds from 0 instead
  // of converting out of range.
  bool inRange = fileTime > -9.2e18 && fileTime < 9.2e18;
  uint32_t seed = inRange ? uint32_t(uint64_t(int64_t(fileTime))) : 0u;
  uint32_t* words[] = {&gRandomState.x0, &gRandomState.x1, &gRandomState.x2, &gRandomState.x3,
                       &gRandomState.c};
  for (uint32_t* word : words) {
    seed = seed * 29943829u - 1u;
    *word = seed;
  }
  for (int i = 0; i < 19; ++i) MwcRandom();
}

void SeedRandom() { SeedRandomFromFileTime(GetFileTimeNow()); }

int NextRandomBit() {
  if (gRandomBitCount == 0) {
    gRandomBitBuffer = MwcRandom();
    gRandomBitCount = 32;
  }
  --gRandomBitCount;
  int bit = int(gRandomBitBuffer & 1u);
  gRandomBitBuffer >>= 1;
  return bit;
}

// The first bit is drawn before the inner operation, and both always are.
bool RandomChance3in4() {
  int first = NextRandomBit();
  int second = NextRandomBit();
  return (first | second) != 0;
}

bool RandomChance7in8() {
  int first = NextRandomBit();
  bool inner = RandomChance3in4();
  return first != 0 || inner;
}

bool RandomChance1in4() {
  int first = NextRandomBit();
  int second = NextRandomBit();
  return (first & second) != 0;
}

bool RandomChance1in8() {
  int first = NextRandomBit();
  bool inner = RandomChance1in4();
  return first != 0 && inner;
}
