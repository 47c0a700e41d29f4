#include "generators/seed_history.h"

#include <cstdint>
#include <cstring>
#include <string_view>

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

namespace {

constexpr std::string_view kSeedTextMark = "Seed = ";
constexpr int32_t kOctalBase = 8, kDecimalBase = 10, kHexBase = 16, kLetterDigits = 10;

// The digit's value in the base, or -1 when it is none.
int32_t DigitValue(char c, int32_t base) {
  int32_t v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + kLetterDigits;
  if (c >= 'A' && c <= 'F') v = c - 'A' + kLetterDigits;
  return v < base ? v : -1;
}

// One unsigned number at *at, its base told by its prefix as C's
// conversions tell it; false when no digit is there or it passes 32 bits.
bool ReadSeedNumber(std::string_view text, size_t* at, uint32_t* value) {
  size_t i = *at;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int32_t base = kDecimalBase;
  if (i < text.size() && text[i] == '0') {
    base = kOctalBase;
    const bool hex = i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                     DigitValue(text[i + 2], kHexBase) >= 0;
    if (hex) {
      base = kHexBase;
      i += 2;
    }
  }
  uint64_t v = 0;
  const size_t first = i;
  for (; i < text.size() && DigitValue(text[i], base) >= 0; ++i) {
    v = v * uint64_t(base) + uint64_t(DigitValue(text[i], base));
    if (v > UINT32_MAX) return false;
  }
  if (i == first) return false;
  *value = uint32_t(v);
  *at = i;
  return true;
}

}  // namespace

bool ParseSeedText(std::string_view text, uint32_t values[kSeedTextWords]) {
  const size_t mark = text.find(kSeedTextMark);
  if (mark == std::string_view::npos) return false;
  size_t at = mark + kSeedTextMark.size();
  for (int32_t i = 0; i < kSeedTextWords; ++i) {
    if (!ReadSeedNumber(text, &at, &values[i])) return false;
    // One separator follows each number; the text may end after the last.
    if (at < text.size()) ++at;
  }
  return true;
}
