// A preset file's bytes, read whole before anything of it is used.
// User-interface thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// Reads the file at `path` into *bytes. On failure returns why (to finish
// "cannot be read: ...") with *status set; nullptr when read.
const char* ReadPresetFileBytes(const std::string& path, uint64_t limit, std::vector<uint8_t>* bytes,
                                OSErr* status);
