// Every conversion is bounded by the record's size: a record too short for
// its fixed fields is refused untouched, and the entry table and the
// remembered folders convert only their whole entries.
#include "core/stored_records.h"

#include <cstddef>

#include "core/pascal_strings.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Converts stored preference records in place and finds, removes and replaces resources in
// whichever resource file is current, so a caller selects the file first, as InPrefsFile does.
// SwapStoredRecordByKind picks the conversion by record id; only the favourite controllers' one
// depends on the direction. SaveResourceRecord builds on RemoveResourceIfPresent, which looks up
// by id or through FindNamedInCurrent.
ResFileRef gPrefsResFile = -1;

namespace {
constexpr int32_t kMidiSetupMinimum = 396;
constexpr size_t kSetup16[] = {22, 38, 40, 42, 44, 48, 86, 388, 390};
constexpr size_t kSetup32[] = {50, 54, 58, 62, 66, 70, 74, 78, 120, 380, 384, 392};
constexpr size_t kSetupBitFields[] = {82, 83};

constexpr int32_t kEntryTableHead = 64;
constexpr int32_t kEntrySize = 96;
constexpr size_t kEntry32[] = {0, 4, 12, 20};
constexpr size_t kEntry16[] = {8, 10};
constexpr size_t kEntry64 = 24;

constexpr uint16_t kControllerCountLimit = 128;

// The remembered folders: whole file specs.
constexpr auto kFolderEntrySize = int32_t(sizeof(FileSpec));

OSErr SwapMidiSetup(uint8_t* record, int32_t size) {
  if (size < kMidiSetupMinimum) return kErrStoredRecordShort;
  for (size_t offset : kSetup16) SwapField16(record, offset);
  for (size_t offset : kSetup32) SwapField32(record, offset);
  // Single bytes have no byte order; in these two the order of the bits is reversed instead, and
  // doing it twice restores them.
  for (size_t offset : kSetupBitFields) record[offset] = ReverseBits(record[offset]);
  return noErr;
}

void SwapEntryTable(uint8_t* record, int32_t size) {
  // The division drops a partial last entry: 300 bytes give (300 - 64) / 96 = 2 entries and leave
  // the last 44 bytes alone. A size of 64 or less gives none.
  int32_t count = size > kEntryTableHead ? (size - kEntryTableHead) / kEntrySize : 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = record + kEntryTableHead + i * kEntrySize;
    for (size_t offset : kEntry32) SwapField32(entry, offset);
    for (size_t offset : kEntry16) SwapField16(entry, offset);
    SwapField64(entry, kEntry64);
  }
}

void SwapRememberedFolders(uint8_t* record, int32_t size) {
  for (int32_t entry = 0; entry + kFolderEntrySize <= size; entry += kFolderEntrySize) {
    SwapField16(record + entry, offsetof(FileSpec, volume));
    SwapField32(record + entry, offsetof(FileSpec, folder));
  }
}

OSErr SwapFavouriteControllers(uint8_t* record, int32_t size, uint8_t toFile) {
  if (size < 2) return kErrStoredRecordShort;
  // On loading, the value itself tells its order: a stored count of 5 reads on a little-endian
  // machine as 0x0500 = 1280, above 128, and is swapped, while a count already native stays as it
  // is.
  if (toFile || LoadField<uint16_t>(record, 0) > kControllerCountLimit) SwapField16(record, 0);
  return noErr;
}
}  // namespace

OSErr SwapStoredRecordByKind(int16_t id, void* record, int32_t size, uint8_t toFile) {
  auto* bytes = static_cast<uint8_t*>(record);
  switch (id) {
    case kStoredMidiSetup:
      return SwapMidiSetup(bytes, size);
    case kStoredEntryTable:
      SwapEntryTable(bytes, size);
      return noErr;
    case kStoredRememberedFolders:
      SwapRememberedFolders(bytes, size);
      return noErr;
    case kStoredFavouriteControllers:
      return SwapFavouriteControllers(bytes, size, toFile);
    default:
      // The jukebox folder's alias (id 160) also comes here and passes unconverted as a success.
      return noErr;
  }
}

void SelectPrefsResourceFile() {
  if (gPrefsResFile != -1) TbResourceFileUse(gPrefsResFile);
}

Handle FindNamedInCurrent(ResType type, ConstStringPtr name) {
  if (name == nullptr) return 0;
  const int16_t count = TbResourceCountInCurrent(type);
  for (int16_t index = 1; index <= count; ++index) {
    Handle resource = TbResourceGetIndexedInCurrent(type, index);
    if (resource == 0) continue;
    int16_t id = 0;
    ResType found = 0;
    Str255 resourceName{};
    TbResourceInfoGet(resource, &id, &found, resourceName);
    if (PStringEqual(resourceName, name)) return resource;
    // Each handle that does not match is released before the next is fetched; the match is
    // returned unreleased.
    TbResourceRelease(resource);
  }
  return 0;
}

Handle RemoveResourceIfPresent(ResType type, int16_t id, ConstStringPtr name, bool byId) {
  Handle resource = byId ? TbResourceGetInCurrent(type, id) : FindNamedInCurrent(type, name);
  if (resource == 0) return 0;
  TbResourceRemove(resource);
  if (TbResourceLastError() != noErr) {
    TbResourceRelease(resource);
    // A failed removal looks to the caller just like a missing resource, so SaveResourceRecord
    // goes on to add its block in both cases.
    return 0;
  }
  return resource;
}

OSErr SaveResourceRecord(Handle block, ResType type, int16_t id, ConstStringPtr name, bool byId) {
  if (block == 0) return noErr;
  // The older resource goes first, so the new one does not join it under the same id or name; its
  // removed block belongs to this function, which disposes it.
  if (Handle old = RemoveResourceIfPresent(type, id, name, byId); old != 0) TbHandleDispose(old);
  TbResourceAdd(block, type, id, name);
  OSErr status = TbResourceLastError();
  if (status != noErr) return status;
  TbResourceWrite(block);
  status = TbResourceLastError();
  // A block that could not be written is taken out again, so that it is
  // the caller's whatever happened.
  if (status != noErr) {
    TbResourceRemove(block);
    return status;
  }
  // Detaching comes last because writing needs the block to be still a resource of the file.
  TbResourceDetach(block);
  return TbResourceLastError();
}
