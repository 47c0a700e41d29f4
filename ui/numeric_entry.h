// The numeric entry in progress in a window's field: the user types digits
// into the field; Enter, Tab or a click elsewhere takes the number, Escape
// ends the entry without it.
#pragma once
#include <cstdint>

// The key an entry ended with, as its on-enter routine is told.
enum class NumericEntryEnd : uint8_t { kEnter, kTab, kEscape, kElsewhere };

// Called with the number typed and the key that ended the entry.
using NumericEntryRoutine = void (*)(int32_t value, NumericEntryEnd end);

// The one entry there is at a time; its flags are 0 while none is in
// progress (then the frame's keys reach the windows' key commands).
struct NumericEntryState {
  uint32_t flags = 0;
  int32_t minimum = 0, maximum = 0;
  int32_t value = 0;
  int16_t digits = 0;
  int16_t typed = 0;  // digits typed so far; 0 keeps the value shown
  NumericEntryEnd lastEnd = NumericEntryEnd::kEscape;  // how the last entry ended
};
extern NumericEntryState gNumericEntry;
constexpr uint32_t kNumericEntryRunning = 0x01;
constexpr uint32_t kNumericEntryCommitted = 0x02;

// Runs the typed number entry in the current field: digits beyond the
// digit count are refused, a number outside minimum .. maximum is refused
// when the entry is ended with it (the entry goes on), Backspace takes the
// last digit back. On the end the on-enter routine gets the number (the
// value shown when nothing was typed). Other messages are dispatched as
// usual meanwhile. User-interface thread only; not re-entrant.
void RunCounterNumberEntry(NumericEntryRoutine onEnter, int32_t minimum, int32_t maximum, int32_t value,
                           int16_t digits);

// Takes the number typed so far into its field and ends the entry.
void CommitNumericEntry();
