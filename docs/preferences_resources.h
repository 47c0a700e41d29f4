// The resource part of the preferences file (its sidecar "<name>.rsrc"),
// which holds the 'BMID' records, and the interlock between running
// instances: the first instance takes the named mutex "Global\" + the
// application name + "PRFMTX" for its lifetime and is the only one that
// writes the preferences; every later one opens the resource part read-only
// and writes nothing.
#pragma once
#include <cstdint>

#include "platform/resources.h"
#include "platform/types.h"

constexpr ResType kBmidType = FourCC("BMID");

// The program's own resource file, which the start-up opens first.
extern ResFileRef gProgramResFile;

// True once this process owns the preferences mutex (taken on the first
// open of the resource part).
bool OwnsPreferences();

// Opens the resource part of the preferences file `spec` with the
// permission (read-only when another instance owns the mutex), creating it
// when missing; the reference goes to *out (-1 on failure). The resource
// error.
OSErr OpenPreferencesResourceFile(const FileSpec* spec, int8_t permission, ResFileRef* out);
// Makes sure the resource part is open (as gPrefsResFile) and makes it the
// current resource file. A refused read-write open is reported once and
// retried read-only; when that fails too the current file stays as it was.
void UsePreferencesFile(int8_t permission);
void UsePreferencesFileReadWrite();
// Closes the resource file (unless it is -1 or the preferences) and makes
// the program's own resource file current again.
void UseAppResourceFile(ResFileRef file);
// Closes the resource part and gives up the mutex (the end of the run, and
// tests that start a fresh instance).
void ClosePreferencesResources();

// Stores a copy of the record as resource (type, id) named `name` (null: no
// name) in the resource part, replacing an older one of that id, and writes
// the part to disk unless `flush` is false (a batch of records ends with
// FlushPreferencesResources). Every record the program keeps in the
// preferences is written here. An instance that does not own the
// preferences stores nothing (kErrPermission); kErrResFileNotFound when the
// part could not be opened (already reported by the open).
OSErr SavePrefsRecord(ResType type, int16_t id, const void* record, int32_t size, ConstStringPtr name,
                      bool flush = true);
// Shows a failed write of a preferences record naming the preferences file,
// except a part that could not be opened (the open showed that already).
// The status as given.
OSErr ReportPrefsRecordWrite(OSErr status);
// The 'BMID' family, given in memory order (the 'BMID' byte-order procedure
// converts it on the way).
inline OSErr SaveBmidRecord(int16_t id, const void* record, int32_t size, ConstStringPtr name, bool flush = true) {
  return SavePrefsRecord(kBmidType, id, record, size, name, flush);
}
// Removes 'BMID' `id` from the resource part when present (owner only).
void RemoveBmidRecord(int16_t id, bool flush = true);
// Writes the resource part to disk (owner only); the resource status.
OSErr FlushPreferencesResources();
// A copy of resource (type, id) of the resource part alone (0 when
// missing); the caller disposes it.
Handle LoadPrefsRecord(ResType type, int16_t id);
inline Handle LoadBmidRecord(int16_t id) { return LoadPrefsRecord(kBmidType, id); }
// 'BMID' id of the current resource files as a plain block the caller owns
// and frees; 0 when missing.
Handle GetBmidResource(int16_t id);
// Resource (type, id) of the resource part into `into` when it holds
// exactly `size` bytes; false when it is missing or of another size
// (*present, when given, tells which).
bool LoadPrefsRecordOfSize(ResType type, int16_t id, void* into, int32_t size, bool* present = nullptr);
inline bool LoadBmidRecordOfSize(int16_t id, void* into, int32_t size, bool* present = nullptr) {
  return LoadPrefsRecordOfSize(kBmidType, id, into, size, present);
}
