// The section slot array: a pointer block of section handles whose length
// is the section-slot count of the document header.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Makes the array n slots long (new slots are 0), keeping the slots that
// fit. -108 and the old array kept when memory fails; a missing array that
// cannot be made ends the program.
OSErr ResizeSectionArray(int32_t n);
