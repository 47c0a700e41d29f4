// Small routines between the program's classic-shaped code and the system:
// the system time, the processors, the debug output, and the scratch
// rectangle of drawing code. Only what the program calls so far.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// The system time as a file time (100 ns units since 1 January 1601, UTC).
double GetFileTimeNow();
// The file time (100 ns intervals since 1601) of a Unix time.
uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
// The local date of a file time, into out: nothing for 0; "m/d/yyyy" for a
// width up to 76 pixels, the locale's short date up to 128, and the weekday,
// month name, day and year ("Mon, March 02 2026") above.
void FormatFileTimeDate(double fileTime, int16_t width, StringPtr out);
// The local date of a file time into gPascalScratch, which is returned:
// nothing for 0; with time "Weekday m/d/yyyy h:mm", else "mm/dd/yyyy".
StringPtr FormatFileTime(uint64_t fileTime, bool withTime);
// The number of logical processors the process may run on; 0 when the
// system cannot tell.
int32_t CountProcessors();
// CountProcessors as start-up found it: the most cores the audio engine
// mixes on.
extern uint16_t gProcessorCount;
// Upper-cases the ASCII letters of the string in place; the bytes of other
// UTF-8 characters stay as they are.
void UppercasePString(StringPtr text);
// An internal-consistency failure: the text goes to the debug output, which
// is standard error when KESTEL_DEBUG is 1 and nowhere otherwise.
void DebugBreakWithText(ConstStringPtr text);

// The shared scratch rectangle: top, left, bottom, right in the local
// coordinates of the current drawing port. It holds one rectangle at a time.
extern Rect gScratchRect;
