// The program's one pseudo-random source: Marsaglia's multiply-with-carry
// generator of order four. Its whole state is five 32-bit words, so copying
// gRandomState out and back is how a sequence is saved (a seed) and replayed.
// User-interface thread only.
#pragma once
#include <cstdint>

struct RandomState {
  uint32_t x0;  // newest output
  uint32_t x1;
  uint32_t x2;
  uint32_t x3;  // oldest output
  uint32_t c;   // carry
};
static_assert(sizeof(RandomState) == 20);

extern RandomState gRandomState;
extern uint8_t gRandomBitCount;    // bits still waiting in gRandomBitBuffer; 0 is empty
extern uint32_t gRandomBitBuffer;  // the next bit is bit 0

// The next value; advances the state.
uint32_t MwcRandom();
// Seeds the state from the system clock (once, at start-up).
void SeedRandom();
// Seeds the state from a file time (100 ns units since 1601) as a double:
// the clock step of SeedRandom, open so that a seeding can be repeated.
void SeedRandomFromFileTime(double fileTime);

// Bits of the buffered words, least significant first.
int NextRandomBit();
// Biased truth values; each draws every bit it names, so the number of bits
// consumed is fixed and replayed sequences stay aligned.
bool RandomChance3in4();
bool RandomChance7in8();
bool RandomChance1in4();
bool RandomChance1in8();
