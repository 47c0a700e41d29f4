// The texts of a song time that counters, lists and markers show: its time
// code (hours, minutes, seconds and frames, "." before the frames) or its
// bar, beat and clock (bar and beat from 1), length-prefixed.
#pragma once
#include <cstdint>

// What FormatTimeText writes: what the SMPTE display switch of the document
// says, or one form whatever it says.
enum TimeTextMode : int32_t {
  kTimeTextAsDisplayed = 0,
  kTimeTextBars = 1,
  kTimeTextSmpte = 2,
};

// The tick's time code (from tick 1, plus the time-code offset) in the
// song's format, drop-frame at 29.97: "01:02:03.04".
void FormatSmpteText(uint8_t* buffer, int32_t tick);
// The tick's time code or its bar, beat and clock ("5:2:096").
void FormatTimeText(int32_t tick, uint8_t* text, int32_t mode);
