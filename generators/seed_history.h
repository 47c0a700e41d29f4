// The seed history: the seed table of each Generate, newest last, so that
// "Previous 8" can go back to the parts drawn before. A block of a 32-bit
// count and entries of the 1,120 bytes of a seed table followed by the
// generated track's number and a spare byte. User-interface thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "generators/generator_engine.h"

constexpr int32_t kSeedTableBytes = int32_t(sizeof(GeneratorState::seeds));
constexpr int32_t kSeedHistoryEntryBytes = kSeedTableBytes + 2;
// The oldest entry gives way beyond this many.
constexpr int32_t kMostSeedHistoryEntries = 32;

// Appends the state's seed table as the newest entry (the oldest dropped
// when full); out of memory, the history stays as it was.
void StoreSeedHistory(const GeneratorState* state);
int32_t SeedHistoryCount();
// "Previous 8": with at least two entries the newest is dropped and the
// seeds of the one before it become the state's; false (nothing changed)
// with fewer.
bool RecallPreviousSeeds(GeneratorState* state);
void ClearSeedHistory();

// The five words of a random state written in a part's text after
// "Seed = ", each decimal, hexadecimal after 0x or octal after a leading 0
// and followed by one separator. False when the text holds no "Seed = ", a
// number is missing (no digits where one belongs: the text ends early or
// holds something else) or does not fit 32 bits.
constexpr int32_t kSeedTextWords = 5;
bool ParseSeedText(std::string_view text, uint32_t values[kSeedTextWords]);
