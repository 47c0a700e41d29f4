// The texts of the transport's counters: song position as bar, beat and
// clock, time code and clock time, as length-prefixed strings.
#pragma once
#include <cstdint>

#include "platform/types.h"

// n as two digits, "0" first when it has one ("07", "42", "123").
void FormatTwoDigits(StringPtr out, int32_t n);
// "12:03:007": the bar, the beat in two digits, the clock in three.
void FormatBarBeatClock(StringPtr out, int32_t bar, int32_t beat, int32_t clock);
// "01:02:03:04.05": hours, minutes, seconds, frames and subframes, each in
// two digits.
void FormatTimeFields(StringPtr out, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                      int32_t subframes);
// "1:02:03", or "2:03" without hours: the seconds rounded up from 15
// hundredths, carrying into the minutes and hours.
void FormatHoursMinutesSeconds(StringPtr out, int32_t hours, int32_t minutes, int32_t seconds,
                               int32_t hundredths);
