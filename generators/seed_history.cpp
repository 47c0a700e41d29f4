#include "generators/seed_history.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kHistoryCountBytes = 4;
Handle gSeedHistory = 0;

uint8_t* HistoryBytes() { return static_cast<uint8_t*>(TbHandleDeref(gSeedHistory)); }

// The entries the block holds, never more than its bytes have room for.
int32_t EntriesHeld() {
  if (gSeedHistory == 0) return 0;
  const int32_t room = (TbHandleSize(gSeedHistory) - kHistoryCountBytes) / kSeedHistoryEntryBytes;
  const int32_t count = LoadField<int32_t>(HistoryBytes(), 0);
  return count < 0 ? 0 : (count < room ? count : room);
}

uint8_t* Entry(int32_t index) { return HistoryBytes() + kHistoryCountBytes + index * kSeedHistoryEntryBytes; }

}  // namespace

void StoreSeedHistory(const GeneratorState* state) {
  int32_t count = EntriesHeld();
  if (count == kMostSeedHistoryEntries) {
    std::memmove(Entry(0), Entry(1), size_t(count - 1) * kSeedHistoryEntryBytes);
    --count;
  } else {
    const int32_t size = kHistoryCountBytes + (count + 1) * kSeedHistoryEntryBytes;
    if (gSeedHistory == 0) {
      gSeedHistory = TbHandleNewZeroed(size);
      if (gSeedHistory == 0) return;
    } else if (SetHandleSizeChecked(gSeedHistory, size) != noErr) {
      return;
    }
  }
  uint8_t* entry = Entry(count);
  std::memcpy(entry, state->seeds, kSeedTableBytes);
  entry[kSeedTableBytes] = uint8_t(state->trackNumber);
  entry[kSeedTableBytes + 1] = 0;
  StoreField<int32_t>(HistoryBytes(), 0, count + 1);
}

int32_t SeedHistoryCount() { return EntriesHeld(); }

bool RecallPreviousSeeds(GeneratorState* state) {
  const int32_t count = EntriesHeld();
  if (count < 2) return false;
  std::memcpy(state->seeds, Entry(count - 2), kSeedTableBytes);
  StoreField<int32_t>(HistoryBytes(), 0, count - 1);
  // Shrinking cannot fail for want of memory; the count already says how
  // many entries there are.
  SetHandleSizeChecked(gSeedHistory, kHistoryCountBytes + (count - 1) * kSeedHistoryEntryBytes);
  return true;
}

void ClearSeedHistory() {
  if (gSeedHistory != 0) TbHandleDispose(gSeedHistory);
  gSeedHistory = 0;
}
