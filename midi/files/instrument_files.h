// Instrument definition files (".ins"): plain text that names the patches
// (per bank), notes and controllers of MIDI instruments. Reading one
// imports its names into the program-name lists of the current destination
// (note names become drum maps of the editors); writing one exports the
// patch lists of a destination.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

constexpr int32_t kInstrumentLineLimit = 255;

// A list name as the program-name lists hold it: a name of 32 or more
// characters is cut to 29 and followed by two check letters made from the
// 16-bit sum s of all its characters: 'A' + (s & 31), 'A' + ((s >> 5) & 31).
std::string ShortenListName(const std::string& name);

// Reads the current file, showing progress. The first file or memory
// error, else the status of finishing the import.
OSErr ReadInstrumentFile();
// Writes the patch lists of the destination into the current file, every
// line ending in LF. gFileError's status.
OSErr WriteInstrumentFile(uint8_t deviceType, uint8_t port);
