/*
 * Turns a tick into display text, as time code or as bar, beat and clock; FormatTimeText picks the
 * form, and both end in StoreText, which fills the caller's buffer.
 */
#include "midi/clock/time_texts.h"

#include <cstdio>
#include <cstring>

#include "midi/clock/time_base_smpte.h"
#include "model/conductor_bars.h"
#include "model/document_header.h"
#include "model/time_code.h"

namespace {

// The length must fit one byte, and a negative snprintf result becomes an empty text. No
// terminating zero is copied, so readers must go by buffer[0].
void StoreText(uint8_t* buffer, const char* text, int length) {
  if (length < 0) length = 0;
  if (length > 255) length = 255;
  buffer[0] = uint8_t(length);
  std::memcpy(buffer + 1, text, size_t(length));
}

void FormatBarsText(uint8_t* buffer, int32_t tick) {
  int32_t bar = 0;
  int32_t beat = 0;
  int32_t clock = 0;
  TicksToBarBeatClock(tick >= 1 ? tick : 1, &bar, &beat, &clock);
  char text[48];
  // Bar 4, beat 1, clock 96 counted from 0 gives "5:2:096" behind a length byte of 7.
  StoreText(buffer, text, std::snprintf(text, sizeof text, "%d:%d:%03d", bar + 1, beat + 1, clock));
}

}  // namespace

void FormatSmpteText(uint8_t* buffer, int32_t tick) {
  int64_t milliseconds = 0;
  TickToMilliseconds(tick >= 1 ? tick : 1, &milliseconds);
  // The 64-bit count goes in as its high and low 32-bit halves.
  const int32_t subframes = SubframesFromMilliseconds(int32_t(milliseconds >> 32), uint32_t(milliseconds), 0);
  SmpteFields time = {};
  SubframesToSmpteByFormat(subframes, &time);
  char text[48];
  // The subframes are dropped, so the text holds still within a frame.
  StoreText(buffer, text,
            std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds,
                          time.frames));
}

void FormatTimeText(int32_t tick, uint8_t* text, int32_t mode) {
  // An unknown mode gives bars without consulting the display switch.
  const bool smpte = mode == kTimeTextSmpte || (mode == kTimeTextAsDisplayed && gDocHeader.eventListDisplay != 0);
  if (smpte) {
    FormatSmpteText(text, tick);
  } else {
    FormatBarsText(text, tick);
  }
}
