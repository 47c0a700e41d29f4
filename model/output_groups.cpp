/*
 * Converts between the two forms of a mixer group, a shared number and a chain of links.
 * RebuildChannelGroups derives links from numbers, while NumberUnnumberedChains goes the other way
 * through NumberGroupOf. Rebuilding wipes the links first, so a chain still without a number would
 * be lost by it.
 */
#include "model/output_groups.h"

#include <bitset>

#include "model/output_channel.h"
#include "model/outputs_table_records.h"

namespace {

// The chain through `index`, as a set of indexes. A damaged chain (a loop
// or a link past the main outputs) ends where it goes wrong.
std::bitset<kMaxMainOutputs> ChainThrough(int32_t index) {
  std::bitset<kMaxMainOutputs> chain;
  int32_t first = index;
  for (int32_t steps = 0; steps < gMainOutputCount; ++steps) {
    const uint8_t previous = GetOutputRecord(first)->groupPrevious;
    // Links are index + 1, so 3 means record 2 and 0 ends the chain. Coming back to `index` stops
    // a loop, and the step limit stops one that bypasses it.
    if (previous == 0 || previous > gMainOutputCount || previous - 1 == index) break;
    first = previous - 1;
  }
  for (int32_t at = first, steps = 0; steps < gMainOutputCount && !chain.test(size_t(at)); ++steps) {
    chain.set(size_t(at));
    const uint8_t next = GetOutputRecord(at)->groupNext;
    if (next == 0 || next > gMainOutputCount) break;
    at = next - 1;
  }
  return chain;
}

bool InChain(int32_t index, const void* data) { return static_cast<const std::bitset<kMaxMainOutputs>*>(data)->test(size_t(index)); }

}  // namespace

void RebuildChannelGroups() {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* record = GetOutputRecord(i);
    record->groupPrevious = 0;
    record->groupNext = 0;
    // A number above 31 leaves the output ungrouped.
    if (record->groupNumber > kMaxGroupNumber) record->groupNumber = 0;
  }
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* leader = GetOutputRecord(i);
    // A member already linked, or one without a group, starts no chain.
    if (leader->groupNumber == 0 || leader->groupPrevious != 0) continue;
    int32_t last = i;
    // With outputs 0, 2 and 5 in one group, 0 gets next 3, 2 gets previous 1 and next 6, and 5
    // gets previous 3.
    for (int32_t j = i + 1; j < gMainOutputCount; ++j) {
      OutputChannel* member = GetOutputRecord(j);
      if (member->groupNumber != leader->groupNumber) continue;
      member->groupPrevious = uint8_t(last + 1);
      GetOutputRecord(last)->groupNext = uint8_t(j + 1);
      last = j;
    }
  }
}

void NumberUnnumberedChains() {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* record = GetOutputRecord(i);
    // Numbering a chain at its first member found makes the later ones fail this test.
    if (record->groupNumber != 0 || (record->groupPrevious == 0 && record->groupNext == 0)) continue;
    NumberGroupOf(i);
  }
}

uint8_t FreeGroupNumber(bool (*inGroup)(int32_t index, const void* data), const void* data) {
  std::bitset<kMaxGroupNumber + 1> used;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    if (inGroup(i, data)) continue;
    const uint8_t number = GetOutputRecord(i)->groupNumber;
    // The check keeps `set` within the bitset, which would throw beyond it.
    if (number <= kMaxGroupNumber) used.set(number);
  }
  for (uint8_t number = 1; number <= kMaxGroupNumber; ++number)
    if (!used.test(number)) return number;
  return 0;
}

bool NumberGroupOf(int32_t index) {
  if (GetOutputRecord(index) == nullptr || index >= gMainOutputCount) return false;
  const std::bitset<kMaxMainOutputs> chain = ChainThrough(index);
  const uint8_t number = FreeGroupNumber(InChain, &chain);
  // Leaves before any record is written.
  if (number == 0) return false;
  for (int32_t i = 0; i < gMainOutputCount; ++i)
    if (chain.test(size_t(i))) GetOutputRecord(i)->groupNumber = number;
  return true;
}
