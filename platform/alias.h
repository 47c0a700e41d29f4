// Alias records: references to files kept in stored data (songs, recent
// files, racks, the jukebox). Two kinds exist: the program's own record,
// which holds a whole FileSpec, and the classic alias record ('alis') made
// on other systems. Records come from disk, so every read of one is bounded
// by the smaller of its size field and the block that holds it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// --- The program's own record (native byte order) -------------------------
constexpr OSType kOwnAliasTag = FourCC("KSTx");
#pragma pack(push, 2)
struct OwnAliasRecord {
  uint32_t tag;     // kOwnAliasTag
  uint16_t unused;  // not interpreted
  FileSpec spec;    // the whole path in the name
};
#pragma pack(pop)
static_assert(sizeof(OwnAliasRecord) == 268);
static_assert(offsetof(OwnAliasRecord, spec) == 6);

// Whether a block of `size` bytes starts with the own tag (its size is not
// checked here: a short own record is a damaged one, not another kind).
bool IsOwnAliasRecord(const uint8_t* block, int32_t size);

// --- The classic record (big-endian, the published layout) ----------------
constexpr int32_t kClassicAliasSizeOffset = 4;       // u16: the record's size
constexpr int32_t kClassicAliasFileNameOffset = 50;  // Str63: the target's name
constexpr int32_t kClassicAliasEntriesOffset = 150;  // tagged extra entries
constexpr int32_t kClassicAliasMaxEntries = 21;
constexpr uint16_t kAliasTagFullPath = 2;    // ':' between components
constexpr uint16_t kAliasTagDrive = 11;      // drive information, letter at data offset 4
constexpr uint16_t kAliasTagPosixPath = 18;  // '/' between components
constexpr uint16_t kAliasTagEnd = 0xFFFF;

// The bytes of a classic record that may be read: min(its size field, the
// block's size); 0 when the block is no classic record (user type not 0).
int32_t ClassicAliasExtent(const uint8_t* block, int32_t blockSize);

struct ClassicAliasEntry {
  uint16_t tag;
  uint16_t length;
  const uint8_t* data;  // `length` bytes, all inside the record's extent
};
// The entry at *offset (start with kClassicAliasEntriesOffset); *offset then
// moves to the next entry. False at the end of the list: tag 0xFFFF, a
// header with no data byte left after it, or data running past the extent.
bool ClassicAliasNextEntry(const uint8_t* record, int32_t extent, int32_t* offset, ClassicAliasEntry* entry);

// --- Alias services -------------------------------------------------------
constexpr OSType kAliasDataRefType = FourCC("alis");
constexpr int16_t kNativePathStyle = -1;

// A new own record for `target`, which must exist (-43 otherwise). Records
// hold whole paths, so `fromFile` (relative resolution) is not needed.
OSErr TbAliasNew(const FileSpec* fromFile, const FileSpec* target, Handle* out);
// The file spec of the record's target: 0, -43 when the target is
// missing (*out then names where it was), -50 for a block that is no alias
// record or holds no usable path. *changed is set when the target was found
// through another path than the record's first one.
OSErr TbAliasResolve(const FileSpec* fromFile, Handle alias, FileSpec* out, bool* changed);
// The target's full path as NUL-terminated text (type 'alis', style -1 only).
OSErr TbAliasFullPathText(Handle alias, OSType type, int16_t style, char* out, int32_t size);
// The target's file name, NUL-terminated in `limit` bytes, and its length.
// A name cut to fit answers kErrBadName.
OSErr TbPathToFileSpecEx(Handle alias, char* name, int32_t limit, int32_t* length);
