// The per-tempo tables and their cache in the preferences file. The cache is
// user-writable, so nothing read from it is trusted: a table is taken only at
// its exact size with every entry non-zero (a zero tick length would stall
// the clock for ever), and a damaged cached table is replaced by a computed
// one. The stored tick-length format caps the whole microseconds at 0xFFFF,
// so entries at the cap are always computed in full.
#include "model/tempo_tables.h"

#include <algorithm>
#include <cstring>

#include "core/stored_records.h"
#include "model/time_code.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resources.h"

TickLength gTickLengthTable[kTempoTableSize];

namespace {

constexpr int32_t kMinEffectiveTempo = 120;
constexpr uint32_t kStoredWholeCap = 0xFFFF;

int32_t Resolution() { return std::max<int32_t>(gClocksPerQuarter, 1); }

// 6 x 10^7 / (clocks per quarter x tempo / 10) microseconds, exactly: the
// whole part and 16 bits of fraction.
TickLength ComputeTickLength(int32_t tempo) {
  const uint64_t divisor = uint64_t(Resolution()) * uint64_t(tempo);
  const uint64_t numerator = 600000000ull;
  TickLength length{uint32_t(numerator / divisor), uint16_t(((numerator % divisor) << 16) / divisor)};
  if (length.micros == 0) length = {1, 0};
  return length;
}

// 0 without a time base (no resolution yet): conversions then give no time.
int32_t ComputeSubframeEntry(int32_t tempo) {
  const double entry = gFixedOne * SecondsPerTickAtTempo(tempo) / gSecondsPerSubframe + 0.5;
  return int32_t(std::clamp(entry, 0.0, double(INT32_MAX)));
}

uint32_t StoredTickLength(const TickLength& length) {
  return std::min(length.micros, kStoredWholeCap) << 16 | length.fraction;
}

// The cached table's entries in memory order when it is sound: exact size,
// no zero entry.
bool ReadCachedTable(Handle resource, uint32_t* out) {
  if (resource == 0 || TbHandleSize(resource) != kTempoTableBytes) return false;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(resource));
  if (bytes == nullptr) return false;
  for (int32_t i = 0; i < kTempoTableSize; ++i) {
    out[i] = ReadBE32(bytes + 4 * i);
    if (out[i] == 0) return false;
  }
  return true;
}

// Replaces whatever the preferences file holds under the type and id by the
// table (big-endian). A read-only preferences file simply keeps its own.
void StoreCachedTable(Handle old, ResType type, int16_t id, const uint32_t* entries) {
  if (old != 0) {
    TbResourceRemove(old);
    if (TbResourceLastError() == noErr) TbHandleDispose(old);
  }
  Handle table = TbHandleNew(kTempoTableBytes);
  if (table == 0) return;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(table));
  for (int32_t i = 0; i < kTempoTableSize; ++i) WriteBE32(bytes + 4 * i, entries[i]);
  TbResourceAdd(table, type, id, nullptr);
  if (TbResourceLastError() != noErr) {
    TbHandleDispose(table);
    return;
  }
  TbResourceWrite(table);
  TbResourceRelease(table);
}

// Loads one table from the cache or computes (and caches) it. `compute`
// gives an entry as stored; `take` puts a stored entry into memory.
// Without a resolution there is nothing worth caching.
template <typename Compute, typename Take>
void LoadTable(ResType type, int16_t id, Compute compute, Take take) {
  static uint32_t entries[kTempoTableSize];
  const bool cache = gPrefsResFile != -1 && gClocksPerQuarter > 0;
  Handle cached = cache ? TbResourceGetInCurrent(type, id) : 0;
  const bool sound = ReadCachedTable(cached, entries);
  if (!sound) {
    for (int32_t i = 0; i < kTempoTableSize; ++i) entries[i] = compute(kMinEffectiveTempo + i);
    if (cache) StoreCachedTable(cached, type, id, entries);
  } else {
    TbResourceRelease(cached);
  }
  for (int32_t i = 0; i < kTempoTableSize; ++i) take(i, entries[i]);
}

}  // namespace

TickLength TickLengthAtTempo(int32_t effectiveTempo) {
  const int32_t index = std::clamp(effectiveTempo - kMinEffectiveTempo, 0, kTempoTableSize - 1);
  return gTickLengthTable[index];
}

int16_t SubframeTableId() { return int16_t(Resolution() + std::min<int32_t>(gSmpteFormat, 3)); }

int16_t TickLengthTableId() { return int16_t(Resolution() + 4096); }

void LoadTempoTables() {
  if (gSmpteFormat > 3) gSmpteFormat = 3;
  gSecondsPerSubframe = 1.0 / SubframesPerSecond();
  const ResFileRef previous = TbResourceFileCurrent();
  if (gPrefsResFile != -1) TbResourceFileUse(gPrefsResFile);

  LoadTable(
      kSubframeTableType, SubframeTableId(), [](int32_t tempo) { return uint32_t(ComputeSubframeEntry(tempo)); },
      [](int32_t i, uint32_t entry) { gTempoTickTable[i] = int32_t(std::min<uint32_t>(entry, INT32_MAX)); });
  LoadTable(
      kTickLengthTableType, TickLengthTableId(),
      [](int32_t tempo) { return StoredTickLength(ComputeTickLength(tempo)); },
      [](int32_t i, uint32_t entry) {
        if ((entry >> 16) >= kStoredWholeCap) {
          gTickLengthTable[i] = ComputeTickLength(kMinEffectiveTempo + i);
        } else {
          gTickLengthTable[i] = {std::max<uint32_t>(entry >> 16, 1), uint16_t(entry & 0xFFFF)};
        }
      });

  if (gPrefsResFile != -1 && previous != -1) TbResourceFileUse(previous);
  NoteTempoTableChanged();
}
