// The preferences resource file, where the MIDI setup is stored and the
// per-tempo tables are cached, and the byte order of its 'BMID' records:
// stored big-endian, used in native order, converted in place by record id.
#pragma once
#include <cstdint>

#include "platform/resources.h"
#include "platform/status.h"
#include "platform/types.h"

extern ResFileRef gPrefsResFile;  // -1 while not open

// Makes the preferences resource file current when it is open.
void SelectPrefsResourceFile();
// Makes the preferences file current for the life of the object.
class InPrefsFile {
 public:
  InPrefsFile() : before_(TbResourceFileCurrent()) { SelectPrefsResourceFile(); }
  ~InPrefsFile() { TbResourceFileUse(before_); }
  InPrefsFile(const InPrefsFile&) = delete;
  InPrefsFile& operator=(const InPrefsFile&) = delete;
  bool Open() const { return gPrefsResFile >= 0; }

 private:
  ResFileRef before_;
};

// The resource of the type named `name` in the current file alone (a
// resource of the same name further down the chain is not this file's), or 0.
Handle FindNamedInCurrent(ResType type, ConstStringPtr name);
// Takes the resource of `type` out of the current resource file: the one of
// id `id` when byId, else the one named `name`. The removed block (now the
// caller's), or 0 when there was none or it could not be removed.
Handle RemoveResourceIfPresent(ResType type, int16_t id, ConstStringPtr name, bool byId);
// Stores the block as resource (type, id, name) of the current resource
// file in place of any older one (found as RemoveResourceIfPresent finds
// it), writes it and detaches it again: the caller keeps and disposes the
// block. A null block stores nothing. The resource status.
OSErr SaveResourceRecord(Handle block, ResType type, int16_t id, ConstStringPtr name, bool byId);

constexpr int16_t kStoredMidiSetup = 128;
constexpr int16_t kStoredEntryTable = 136;
constexpr int16_t kStoredJukeboxFolder = 160;  // the alias of the folder "Select Folder..." chose
constexpr int16_t kStoredRememberedFolders = 161;
constexpr int16_t kStoredFavouriteControllers = 500;

// Converts the record between its stored and memory forms. `toFile` set:
// memory to file order (the favourite-controllers count then always
// converts). 0, or -4940 for a record too short for its fields (left as it
// was). Other ids are left unchanged.
OSErr SwapStoredRecordByKind(int16_t id, void* record, int32_t size, uint8_t toFile);
