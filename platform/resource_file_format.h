// The classic resource-file format, byte for byte, and the trailer that marks
// a resource fork appended to another file (the program's own resources sit
// after the executable image). This header is the one description of both:
// the resource compiler writes what is documented here.
//
// Fork layout (all integers big-endian):
//   header (16 bytes, at 0): data offset, map offset, data length, map length (32-bit each)
//   bytes 16..255: reserved (zero when we write)
//   resource data (at the data offset, 256 by convention): for each resource
//     a 32-bit length followed by that many bytes
//   resource map (at the map offset):
//     0  copy of the header (16 bytes; zero is accepted too)
//     16 next-map handle (4 bytes, 0 on disk)
//     20 file reference (2 bytes, 0 on disk)
//     22 map attributes (16-bit)
//     24 type-list offset (16-bit, from the map start; 28 when we write)
//     26 name-list offset (16-bit, from the map start)
//     28 type count - 1 (16-bit; 0xFFFF when the map holds no type)
//     30 type entries, 8 bytes each: type (4), resource count - 1 (2),
//        reference-list offset (2, from the type-list start)
//     reference entries, 12 bytes each: id (2), name offset from the name-list
//       start or -1 (2), attributes (1), data offset from the data start (3),
//       handle (4, 0 on disk)
//     name list: length-prefixed names
//
// Appended fork: the fork's bytes, then a 16-byte trailer at the very end of
// the file: the 8 bytes "KSTLRSRC", then the big-endian 64-bit offset of the
// fork's first byte within the file. The fork runs from that offset up to the
// trailer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

// --- Appended-fork trailer --------------------------------------------------
constexpr char kAppendedForkMagic[8] = {'K', 'S', 'T', 'L', 'R', 'S', 'R', 'C'};
constexpr size_t kAppendedForkTrailerSize = 16;

// The trailer for a fork that starts at `forkStart` within the file.
void AppendedForkTrailerMake(uint64_t forkStart, uint8_t out[kAppendedForkTrailerSize]);
// True when `trailer` (the last 16 bytes of a file of `fileSize` bytes) marks
// an appended fork; its start and length within the file are then set.
bool AppendedForkTrailerParse(const uint8_t trailer[kAppendedForkTrailerSize], uint64_t fileSize,
                              uint64_t* forkStart, uint64_t* forkLength);

// --- Fork layout ------------------------------------------------------------
constexpr size_t kForkHeaderSize = 16;
constexpr uint32_t kForkDataStart = 256;   // where writers put the data, by convention
constexpr size_t kMapTypeListOffset = 28;  // the type count - 1, as we write it
constexpr size_t kMapEmptySize = 30;       // header and the type count
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kReferenceEntrySize = 12;

// Header fields (offsets within the fork; the map's copy sits at its offset 0).
constexpr size_t kHeaderDataOffset = 0;
constexpr size_t kHeaderMapOffset = 4;
constexpr size_t kHeaderDataLength = 8;
constexpr size_t kHeaderMapLength = 12;
// Map fields (offsets from the map start; the next-map handle at 16 and the
// file reference at 20 are run-time fields, zero on disk).
constexpr size_t kMapAttributes = 22;
constexpr size_t kMapTypeList = 24;
constexpr size_t kMapNameList = 26;

// Map attributes.
constexpr uint16_t kMapAttrReadOnly = 0x0080;
constexpr uint16_t kMapAttrCompact = 0x0040;
constexpr uint16_t kMapAttrChanged = 0x0020;
// Resource attributes (the byte before the data offset): only the changed bit
// means anything here; the others are kept as the file has them.
constexpr uint8_t kResAttrChanged = 0x02;

constexpr uint16_t kNoNameOffset = 0xFFFF;
constexpr uint32_t kMaxDataOffset = 0xFFFFFF;  // 24 bits
constexpr uint32_t kMaxNameOffset = 0x7FFF;    // signed 16 bits; -1 is "no name"
constexpr uint64_t kMaxForkSize = 1ull << 30;  // far beyond what the format can address

// One resource of a parsed fork. Its data is [dataStart, dataStart + dataSize)
// of the fork's bytes (the 4-byte length word is not included).
struct ResourceMapEntry {
  ResType type;
  int16_t id;
  uint8_t attributes;
  bool named;
  std::string name;  // bytes of the name, at most 255
  uint64_t dataStart;
  uint32_t dataSize;
};

struct ResourceForkMap {
  uint16_t attributes;
  std::vector<ResourceMapEntry> entries;  // type by type, in map order
};

// Reads the map of a fork of `size` bytes. Every offset and count is checked
// against the fork: ranges past the end give kErrEndOfFile, a map that does
// not hold together gives kErrMapRead; nothing is returned for a damaged fork.
OSErr ResourceForkParse(const uint8_t* fork, size_t size, ResourceForkMap* out);

// One resource to write; `data` (file order) must stay valid through the build.
struct ResourceForkItem {
  ResType type;
  int16_t id;
  uint8_t attributes;  // the changed bit is cleared on write
  bool named;
  std::string name;
  const uint8_t* data;
  uint32_t size;
};

// Builds a whole fork: data at 256, then the map. Resources of a type keep
// the order given; types come in order of first appearance. Answers
// kErrAddResFailed when the resources do not fit the format's offsets.
OSErr ResourceForkBuild(uint16_t mapAttributes, const std::vector<ResourceForkItem>& items,
                        std::vector<uint8_t>* out);
