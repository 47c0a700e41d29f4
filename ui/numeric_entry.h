// The numeric entry in progress in a window's field: typed digits are only
// taken when the entry is committed.
#pragma once
#include <cstdint>

// The one entry there is at a time; its flags are 0 while none is in
// progress (then the frame's keys reach the windows' key commands).
struct NumericEntryState {
  uint32_t flags = 0;
};
extern NumericEntryState gNumericEntry;

// Takes the number typed so far into its field and ends the entry.
void CommitNumericEntry();
