// Texts of status codes: the program's error table for negative codes and
// the system's messages for the errno codes that pass as errno + 500.
#pragma once
#include <cstdint>
#include <string>

#include "platform/status.h"
#include "platform/types.h"

// The id of the program's error table ('SERR').
constexpr int16_t kErrorTableId = 128;

// The system's message for an errno value into out, length-prefixed; the
// empty text when the system has none. Returns out.
StringPtr GetSystemErrorText(int32_t error, StringPtr out);
// The message of a status code into out (length-prefixed): the error table
// ('SERR' 128), then the 'SERR' string lists with negative ids, each covering
// the codes from its id on, then the system's message for code - 500, then
// the code's digits and a carriage return. When the table cannot be loaded
// the text is "Misc" entry 72 ("Out of memory"). Returns out.
StringPtr GetErrorText(OSErr code, StringPtr out);

// The message of a file that could not be opened: its name, then what is
// wrong in words (the error table's text for the status, or the program's
// own where the table has none: a damaged document never shows a bare
// number).
std::string FileErrorText(const FileSpec* spec, OSErr code);
// The message of a file the program meant to write and did not: its path,
// then what is wrong in words.
std::string FileNotWrittenText(const std::string& path, OSErr code);
