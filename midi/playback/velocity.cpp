// The velocity variation table. Rows are drawn at start-up; the MIDI
// timer walks them with a counter per row and never draws a number itself,
// and the service pass draws again the values it has taken. The two threads
// share the bytes through relaxed atomic loads and stores: a value read
// while it is redrawn is either the old or the new one, both in range.
#include "midi/playback/velocity.h"

#include <algorithm>

#include "core/arithmetic.h"

VelocityTable gVelocityTable{};
std::atomic<uint32_t> gRandomVelocityFlags{0};

namespace {

// A range byte above 127 is damaged data; it uses the widest row.
uint8_t RowOf(uint8_t range) { return std::min<uint8_t>(range, 127); }

uint8_t LoadByte(const uint8_t* byte) { return __atomic_load_n(byte, __ATOMIC_RELAXED); }
void StoreByte(uint8_t* byte, uint8_t value) { __atomic_store_n(byte, value, __ATOMIC_RELAXED); }

// Bytes 128 to 255 of the counters: per row, the count up to which its
// values have been drawn again.
uint8_t* RefillMark(int32_t row) { return &gVelocityTable.counters[128 + row]; }

// The row the last refill served.
int32_t gLastRefilledRow = 0;

uint8_t NextOfRow(uint8_t range) {
  const uint8_t row = RowOf(range);
  const uint8_t count = LoadByte(&gVelocityTable.counters[row]);
  StoreByte(&gVelocityTable.counters[row], uint8_t(count + 1));
  return LoadByte(&gVelocityTable.rows[row][count % kVelocityRowLength]);
}

}  // namespace

OSErr InitVelocityTable() {
  for (auto& counter : gVelocityTable.counters) counter = 0;
  gLastRefilledRow = 0;
  for (int32_t r = 0; r < 128; ++r) {
    for (int32_t i = 0; i < kVelocityRowLength; ++i) gVelocityTable.rows[r][i] = uint8_t(RandomBelow(uint16_t(r + 1)));
  }
  return noErr;
}

uint8_t VaryVelocity(const NoteEvent* event, uint8_t velocity) {
  gRandomVelocityFlags.fetch_or(kRandomVelocityUsed);
  const int32_t result = (velocity & 0x7F) + NextOfRow(event->releaseVelocity);
  return uint8_t(std::min(result, 127));
}

uint8_t RandomFromRow(uint8_t row) {
  return NextOfRow(row);
}

uint8_t DrawPooledRandom(uint8_t n) {
  gRandomVelocityFlags.fetch_or(kRandomVelocityUsed);
  return NextOfRow(n);
}

// One row a pass: the next row after the last one served whose counter
// moved past its mark gets its taken values drawn again.
void RefillVelocityRows() {
  if ((gRandomVelocityFlags.load() & kRandomVelocityUsed) == 0) return;
  for (int32_t step = 0; step < 127; ++step) {
    const int32_t row = gLastRefilledRow % 127 + 1;
    gLastRefilledRow = row;
    const uint8_t count = LoadByte(&gVelocityTable.counters[row]);
    uint8_t mark = *RefillMark(row);
    if (count == mark) continue;
    for (; mark != count; ++mark)
      StoreByte(&gVelocityTable.rows[row][mark % kVelocityRowLength], uint8_t(RandomBelow(uint16_t(row + 1))));
    *RefillMark(row) = count;
    return;
  }
}
