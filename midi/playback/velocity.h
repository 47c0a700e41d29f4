// Varying velocities: a note whose velocity byte is above 127 takes its
// velocity from a table of random offsets, its release-velocity byte giving
// the range. Row r holds 32 values in 0..r; a counter per range walks its
// row, and the service pass draws the values taken again.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/track_event.h"
#include "platform/status.h"

constexpr int32_t kVelocityRowLength = 32;

struct VelocityTable {
  uint8_t counters[256];  // 0..127 the count taken per row, 128..255 the refill mark
  uint8_t rows[128][kVelocityRowLength];
};

// All offsets 0 until InitVelocityTable draws the rows.
extern VelocityTable gVelocityTable;
// Bit 31: the table was used since the last play ended.
extern std::atomic<uint32_t> gRandomVelocityFlags;
constexpr uint32_t kRandomVelocityUsed = 0x80000000u;

// Start-up: allocates the table and draws its rows.
OSErr InitVelocityTable();
// (velocity & 0x7F) + the next value of the row the event's release-velocity
// byte names, at most 127.
uint8_t VaryVelocity(const NoteEvent* event, uint8_t velocity);
// The next value of row r.
uint8_t RandomFromRow(uint8_t row);
// The next pre-drawn value in 0..n (n at most 127), for the clock and
// input threads, which never draw a number themselves: the service pass
// draws again what was taken.
uint8_t DrawPooledRandom(uint8_t n);
// The service pass's refill of the values the clock took from the rows
// since the table was last used.
void RefillVelocityRows();
