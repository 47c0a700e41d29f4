// The locator format of the transport: a tick, the 64-bit sample position of
// that tick and the sample rate at which the position was taken. A locator
// set from a plain tick carries sample position 0 and rate 0.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct PositionRecord {
  int32_t tick;
  int64_t sample;
  float rate;
};
#pragma pack(pop)
static_assert(sizeof(PositionRecord) == 16);
static_assert(offsetof(PositionRecord, sample) == 4);
static_assert(offsetof(PositionRecord, rate) == 12);
