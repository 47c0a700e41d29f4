// The program-name lists as files store them: the block of 128-byte
// entries, then for each entry the blocks of its names, bank-select and
// controller-name handles (those that are present), in entry order.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Writes gProgramNameList; an absent list is an empty block. gFileError's
// status.
OSErr WriteProgramNameBlocks();
// Reads a list written that way and makes it gProgramNameList (the old one
// freed). A block that is not whole entries, or a handle block the file
// cannot deliver, leaves the current list as it was.
OSErr ReadProgramNameBlocks();
