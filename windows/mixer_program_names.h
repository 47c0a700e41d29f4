// The program names a mixer strip offers: the program-name list of its
// output's destination and channel, shown in the strip's bank cell and
// popped up from its program cell. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "model/output_channel.h"

// The entry of the program-name list that serves the output's slot-0
// destination and channel, with names: the list the output chose when it
// still serves them, else the first that does; -1 when there is none.
int32_t OutputProgramNamesEntry(const OutputChannel& output);
// The name of that list, empty without one.
std::string OutputProgramListName(const OutputChannel& output);
// Pops up at the mouse the 128 names of the entry (a program without a
// name shows its number, counted as the output counts them), the current
// program (0..127, else none) checked. The program chosen, or -1.
int32_t RunProgramNamesPopup(int32_t entry, const OutputChannel& output);
