// SMPTE time code: subframes (80 per frame) to hours, minutes, seconds,
// frames and subframes and back, non-drop and 29.97 drop-frame (frames 0 and
// 1 of every minute not divisible by 10 do not exist).
#pragma once
#include <cstdint>

// Hours byte: bits 5 and 6 the MTC rate code (0 24, 1 25, 2 29.97 drop,
// 3 30), the low 5 bits the hours.
struct SmpteTime {
  uint8_t hours;
  uint8_t minutes;
  uint8_t seconds;
  uint8_t frames;
};
static_assert(sizeof(SmpteTime) == 4);

struct SmpteFields {
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
  int32_t frames;
  int32_t subframes;
};

// In the current format (gSmpteFormat); negative subframes read as 0.
void SubframesToSmpte(int32_t subframes, SmpteFields* out);
void SubframesToSmpteDrop(int32_t subframes, SmpteFields* out);
// The drop-frame form for format 2, else the plain one.
void SubframesToSmpteByFormat(int32_t subframes, SmpteFields* out);
// The time plus base, in subframes.
int32_t SmpteToSubframes(const SmpteTime* time, int32_t base);
