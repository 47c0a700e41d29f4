// Arpeggiator pattern dumps received as one SysEx message: after F0 the
// bytes 'B', a model byte 0x30-0x3F, 'P' and 'i', then 320-byte pattern
// records packed seven bits to the byte (each group of eight bytes carries
// the top bits of the seven that follow its first). Each pattern becomes
// an arpeggiator record of this program; the records can be stored as
// arpeggiator preset files. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "docs/file_types.h"
#include "platform/types.h"

constexpr int32_t kArpDumpHeaderBytes = 4;
// A dump holds more data bytes after F0 than this.
constexpr int32_t kArpDumpFewestBytes = 373;
constexpr int32_t kArpDumpPatternSize = 320;
constexpr int32_t kArpDumpMostSteps = 48;

// Whether the message bytes after F0 (the final F7 included) are a dump.
bool IsArpeggiatorDump(const std::vector<uint8_t>& afterStart);
// The bytes of the groups of eight: bit i of each group's first byte is
// bit 7 of its (i + 1)-th byte. A short last group gives what it holds.
std::vector<uint8_t> UnpackSevenBitGroups(const uint8_t* data, size_t count);

enum class DumpPattern { kMade, kSkipped, kEnds };
// One pattern record as an arpeggiator record (memory order, every byte of
// it) and its name (blanks trimmed): kSkipped for a pattern without steps,
// kEnds for one of more than kArpDumpMostSteps steps (nothing after it is
// read).
DumpPattern ArpeggiatorFromDumpPattern(const uint8_t* pattern, std::vector<uint8_t>* record, std::string* name);
// Stores a record (memory order) as a preset file of it alone: the record
// in file order, marked as the only one, and no remote-control list. The
// file named is replaced only once all of it is written.
OSErr WriteArpeggiatorPresetFile(const FileSpec* spec, const std::vector<uint8_t>& record);
