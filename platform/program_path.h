// Where the running program's own file is, and the machine it runs on.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

// The full path of the program's executable; kErrPathTooLong when it does
// not fit in size bytes with its terminator.
OSErr ProgramFilePath(char* out, int32_t size);
// The machine's architecture as the kernel names it ("x86_64", "aarch64"),
// read at run time so that one source names whatever machine it was built
// for; "unknown" when the kernel does not say.
std::string MachineArchitecture();
