// Where the running program's own file is.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The full path of the program's executable; kErrPathTooLong when it does
// not fit in size bytes with its terminator.
OSErr ProgramFilePath(char* out, int32_t size);
