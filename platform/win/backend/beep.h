// Beeps. The headless desktop has no speaker: each beep goes to a journal
// of the newest beeps, which a test reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A tone of the frequency in hertz for the length in milliseconds; false
// for a frequency outside 37..32767, as the system refuses it.
bool Beep(uint32_t frequency, uint32_t milliseconds);

struct BeepRecord {
  uint32_t frequency;
  uint32_t milliseconds;
};
// The journal keeps the newest beeps, at most kBeepJournalSize.
constexpr size_t kBeepJournalSize = 256;
std::vector<BeepRecord> BeepJournalRead();  // oldest first
void BeepJournalClear();
