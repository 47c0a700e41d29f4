// Names of outputs: a main output is named after its destination and its
// channel ("Piano-1"); aux busses and the master take the mixer's labels,
// which the program's resources hold.
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "platform/types.h"

// At most 12 characters of the name (of the slot-0 destination's label when
// name is null or empty), trailing blanks and then trailing hyphens removed,
// then "-" and the slot-0 channel plus one.
void SetOutputName(OutputChannel* record, ConstStringPtr name);
// Item n of the mixer's label list ('STR#' 138), in gPascalScratch.
StringPtr GetMixerLabel(int32_t n);
// The default name of aux buss n ("Aux " and n + 1), or of the master when n
// equals the aux count; in gPascalScratch.
StringPtr GetDefaultOutputName(int32_t n);
