// The velocity variation table. Rows are drawn once at start-up; the
// counters only ever advance, so the same range keeps cycling through its
// own 32 values.
#include "midi/playback/velocity.h"

#include <algorithm>

#include "core/arithmetic.h"

VelocityTable gVelocityTable{};
std::atomic<uint32_t> gRandomVelocityFlags{0};

namespace {

// A range byte above 127 is damaged data; it uses the widest row.
uint8_t RowOf(uint8_t range) { return std::min<uint8_t>(range, 127); }

uint8_t NextOfRow(uint8_t range) {
  const uint8_t row = RowOf(range);
  const uint8_t count = gVelocityTable.counters[row]++;
  return gVelocityTable.rows[row][count % kVelocityRowLength];
}

}  // namespace

OSErr InitVelocityTable() {
  for (auto& counter : gVelocityTable.counters) counter = 0;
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
