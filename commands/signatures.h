// Rewriting the time and key signatures of a range of bars: one meter or a
// repeating pattern of bar lengths, and one key, as the "Time & Key
// Signatures" dialog and the meter presets ask. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

// gConductorState's meter from a fraction: 1..64 beats, a beat of a whole
// note / 2^k with k = floor(log2(denominator)) limited to 0..6.
void SetMeterFromFraction(int32_t numerator, int32_t denominator);
// The denominator field's up-down: powers of two from 1 to 64 only.
int32_t StepDenominator(int32_t value, int32_t step);

struct SignatureChange {
  int32_t fromBar;   // from 1, as the dialog shows bars
  int32_t toBar;     // the first bar left as it is
  bool setMeter;
  int32_t numerator;
  int32_t denominator;
  std::vector<int32_t> pattern;  // bar numerators cycled from fromBar; empty: one meter
  bool setKey;
  int32_t keyNote;               // a note whose pitch class is the tonic
  bool minor;
};
// Inside the caller's undo step; false when the range is empty (nothing
// changes).
bool ApplySignatureChange(const SignatureChange& change);
// One undo step named "Time & Key Signatures".
void RunSignatureChange(const SignatureChange& change);
