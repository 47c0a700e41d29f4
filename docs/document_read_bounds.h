// The bounds every document read step keeps: a count read from the file
// never asks for more than the file still holds, and damage found inside a
// block stops the read through gFileError like a failed file step does.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Stops the read: the code goes to gFileError (when no error is pending
// yet) and is returned.
OSErr NoteDocumentDamage(OSErr code);
// Reads a big-endian u32 (0 when the step failed).
uint32_t ReadDocumentLong();
uint16_t ReadDocumentWord();
