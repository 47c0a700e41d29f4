// Alias records and file names. Alias blocks come from stored data, so the
// walk of a record never reads outside min(its size field, the block): an
// entry whose length runs past that end ends the walk, and an own record
// shorter than its 268 bytes is refused with -50.
// Short (8.3) and long path forms do not exist here: both are the path itself.
#include "core/alias_records.h"

#include <atomic>
#include <cstring>

#include "core/memory_helpers.h"
#include "core/small_utilities.h"
#include "platform/alias.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace {

constexpr int32_t kNameBufferSize = 260;
constexpr OSErr kResultUnset = 1;  // no status of this walk is positive

// Any thread may resolve an alias.
std::atomic<uint32_t> gAliasChanges{0};

// The length must be at most 255 to leave room for the terminator; callers pass the length byte of
// a Pascal string. An empty path counts as not existing.
bool FileExists(const uint8_t* pathText, size_t length) {
  char path[256];
  std::memcpy(path, pathText, length);
  path[length] = '\0';
  return length > 0 && NativeFileExists(path) == noErr;
}

// Reads at most limit bytes, so the text needs no terminator within them, and cuts at 255, the
// most a length byte can hold. The buffer at out must hold one byte more than the characters
// copied.
void SetPString(StringPtr out, const char* text, size_t limit) {
  size_t length = strnlen(text, limit);
  if (length > 255) length = 255;
  std::memmove(out + 1, text, length);
  out[0] = uint8_t(length);
}

// A spec request takes precedence: name is not filled when spec is given. The record is copied out
// whole after the size check, so its fields are read from an aligned local.
OSErr ResolveOwnRecord(const uint8_t* block, int32_t size, char* name, int32_t nameLimit, int32_t* nameLength,
                       char* driveLetter, FileSpec* spec, uint8_t skipExistenceCheck) {
  OwnAliasRecord record;
  if (size < int32_t(sizeof record)) return kErrParam;
  std::memcpy(&record, block, sizeof record);
  const uint8_t* path = record.spec.name;
  if (driveLetter != nullptr) *driveLetter = path[0] != 0 ? char(path[1]) : '\0';
  if (spec != nullptr) {
    *spec = record.spec;
    // A 255-byte name fills the field: there is no room for a terminator.
    if (spec->name[0] < 255) spec->name[spec->name[0] + 1] = 0;
    // The spec is filled before this point, so a caller that gets kErrFileNotFound still has the
    // path.
    if (skipExistenceCheck != 0) return noErr;
    return FileExists(path + 1, path[0]) ? noErr : kErrFileNotFound;
  }
  if (name == nullptr) return noErr;
  // Without a slash the whole path is the name. For "/a/song.mid" the name starts after the second
  // slash and count is 8; count equal to nameLimit is refused because the terminator would not
  // fit.
  const uint8_t* slash = FindLastCharInPString(path, '/');
  const uint8_t* first = slash != nullptr ? slash + 1 : path + 1;
  int32_t count = int32_t(path + 1 + path[0] - first);
  if (count >= nameLimit) return kErrParam;
  std::memcpy(name, first, size_t(count));
  name[count] = '\0';
  if (nameLength != nullptr) *nameLength = count;
  return noErr;
}

// The characters after the entry's last separator (or '/'), as the name;
// false when there is none or it does not fit.
bool NameFromEntry(const ClassicAliasEntry& entry, char separator, char* name, int32_t nameLimit,
                   int32_t* nameLength) {
  // Scans back from the end: in "Disk:Songs:a.mid", 16 bytes long, it stops at 11 and leaves the 5
  // bytes "a.mid". Reaching 0 means no separator. Nothing is written on a refusal, so a name found
  // in an earlier entry survives.
  int32_t at = entry.length;
  while (at > 0 && entry.data[at - 1] != separator && entry.data[at - 1] != '/') --at;
  int32_t count = entry.length - at;
  if (at == 0 || count >= nameLimit) return false;
  std::memcpy(name, entry.data + at, size_t(count));
  name[count] = '\0';
  // The terminator is counted here, whereas ResolveOwnRecord reports the characters alone.
  if (nameLength != nullptr) *nameLength = count + 1;
  return true;
}

// The entry's path, converted into the file spec's name with '/' for
// every separator. False when the text cannot be converted (the walk ends).
bool PathIntoSpec(const ClassicAliasEntry& entry, char separator, FileSpec* spec) {
  // The text ends at the first NUL or at the entry's length, whichever comes first. A leading '*'
  // also becomes '/', so "*a:b" turns into "/a/b".
  size_t length = strnlen(reinterpret_cast<const char*>(entry.data), entry.length);
  if (length == 0 || length > 255 || !TextIsValidUtf8(entry.data, int32_t(length))) return false;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = entry.data[i];
    bool isSeparator = c == uint8_t(separator) || c == '/' || (i == 0 && c == '*');
    spec->name[i + 1] = isSeparator ? '/' : c;
  }
  spec->name[0] = uint8_t(length);
  return true;
}

// Goes through the entries in stored order. For a spec, the first path that exists wins, and a
// missing file only sets the result while later entries are tried. For a name, a POSIX entry ends
// the walk at once, while a name from a colon-separated path is kept provisionally and a later
// POSIX entry may replace it.
OSErr WalkClassicRecord(const uint8_t* block, int32_t size, char* name, int32_t nameLimit, int32_t* nameLength,
                        char* driveLetter, FileSpec* spec) {
  int32_t extent = ClassicAliasExtent(block, size);
  OSErr result = kResultUnset;
  int32_t offset = kClassicAliasEntriesOffset;
  ClassicAliasEntry entry;
  for (int i = 0; i < kClassicAliasMaxEntries && ClassicAliasNextEntry(block, extent, &offset, &entry); ++i) {
    if (entry.tag == kAliasTagDrive) {
      // The letter is the fifth byte, so an entry of 4 bytes or fewer has none.
      if (entry.length <= 4 || driveLetter == nullptr) continue;
      *driveLetter = char(entry.data[4]);
      if (name == nullptr && spec == nullptr) return noErr;
      continue;
    }
    if (entry.tag != kAliasTagFullPath && entry.tag != kAliasTagPosixPath) continue;
    char separator = entry.tag == kAliasTagFullPath ? ':' : '/';
    bool wantName = name != nullptr;
    if (spec != nullptr) {
      if (!PathIntoSpec(entry, separator, spec)) break;
      uint8_t length = spec->name[0];
      // A 255-byte path leaves no room for the terminator; it is not tested and counts as not
      // found.
      if (length <= 254) {
        spec->name[length + 1] = 0;
        if (FileExists(spec->name + 1, length)) return noErr;
        result = kErrFileNotFound;
        continue;
      }
      result = kErrFileNotFound;
    }
    if (wantName && NameFromEntry(entry, separator, name, nameLimit, nameLength)) {
      if (entry.tag == kAliasTagPosixPath) return noErr;
      result = noErr;
    }
  }
  // Still unset means that no path entry gave anything usable.
  return result == kResultUnset ? kErrParam : result;
}

}  // namespace

OSErr ResolveAliasRecord(Handle alias, char* name, int32_t nameLimit, int32_t* nameLength, char* driveLetter,
                         FileSpec* spec, uint8_t skipExistenceCheck) {
  if (nameLength != nullptr) *nameLength = 0;
  if (alias == 0) return kErrParam;
  const auto* block = static_cast<const uint8_t*>(TbHandleDeref(alias));
  int32_t size = TbHandleSize(alias);
  // Four bytes are the least that the zero test of the first field below can read. A block that is
  // not an own record is walked as a classic one only if that field is 0.
  if (block == nullptr || size < 4) return kErrParam;
  if (IsOwnAliasRecord(block, size)) {
    return ResolveOwnRecord(block, size, name, nameLimit, nameLength, driveLetter, spec, skipExistenceCheck);
  }
  if (LoadField<uint32_t>(block, 0) == 0) {
    return WalkClassicRecord(block, size, name, nameLimit, nameLength, driveLetter, spec);
  }
  return kErrParam;
}

OSErr ResolveAliasToSpec(Handle alias, FileSpec* spec, bool* changed) {
  bool moved = false;
  OSErr status;
  const auto* block = alias != 0 ? static_cast<const uint8_t*>(TbHandleDeref(alias)) : nullptr;
  if (IsOwnAliasRecord(block, block != nullptr ? TbHandleSize(alias) : 0)) {
    int32_t length;
    status = ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, spec, 0);
  } else {
    status = TbAliasResolve(nullptr, alias, spec, &moved);
  }
  // Reported on failure too, so the caller need not clear it. A failed or moved resolution raises
  // the count, which makes holders of kept resolutions ask again.
  if (changed != nullptr) *changed = moved;
  if (status != noErr || moved) ++gAliasChanges;
  return status;
}

// The short form of a path that is not found would be the same path here, so
// there is nothing to retry with.
OSErr OpenFileWithShortPathRetry(const FileSpec* spec, Handle* alias) {
  // Counted before the attempt, so a record that could not be made raises the count as well, as
  // does each UpdateAliasRecord call that gets this far.
  ++gAliasChanges;
  return TbAliasNew(nullptr, spec, alias);
}

OSErr UpdateAliasRecord(Handle alias, const FileSpec* spec, bool* changed) {
  if (alias == 0) return kErrParam;
  Handle made = 0;
  if (const OSErr status = OpenFileWithShortPathRetry(spec, &made); status != noErr) return status;
  const int32_t size = TbHandleSize(made);
  OSErr status = noErr;
  // The sizes are compared first, so memcmp never runs past the shorter block. An identical record
  // is left untouched, and *changed is only ever set to true: the caller must clear it beforehand.
  const bool same = TbHandleSize(alias) == size && std::memcmp(TbHandleDeref(alias), TbHandleDeref(made), size_t(size)) == 0;
  if (!same) {
    status = SetHandleSizeChecked(alias, size);
    if (status == noErr) {
      // Both handles are dereferenced again here, since a resize may move the block and leave an
      // earlier pointer stale.
      std::memcpy(TbHandleDeref(alias), TbHandleDeref(made), size_t(size));
      if (changed != nullptr) *changed = true;
    }
  }
  TbHandleDispose(made);
  return status;
}

uint32_t AliasChangeCount() { return gAliasChanges.load(); }

OSErr GetAliasPathPString(Handle alias, StringPtr out, int32_t limit, uint8_t useFullPath) {
  if (out == nullptr) return kErrParam;
  out[0] = 0;
  if (limit <= 0) return kErrParam;
  if (limit > 256) limit = 256;  // the out buffer is a Str255
  // Starts empty so that SetPString finds terminated text even if no call below writes a name.
  char name[kNameBufferSize] = "";
  int32_t length = 0;
  OSErr status = ResolveAliasRecord(alias, name, kNameBufferSize, &length, nullptr, nullptr, 0);
  if (status != noErr) {
    char path[kNameBufferSize];
    // Only the last component of the platform's full path is used; if that path cannot be had or
    // has no slash, the platform is asked for the name directly.
    if (useFullPath != 0 && TbAliasFullPathText(alias, kAliasDataRefType, kNativePathStyle, path, sizeof path) == noErr) {
      if (const char* file = FileNameFromPath(path); file != nullptr) {
        SetPString(out, file, size_t(limit) - 1);
        return noErr;
      }
    }
    status = TbPathToFileSpecEx(alias, name, kNameBufferSize, &length);
  }
  if (length < limit) {
    SetPString(out, name, size_t(limit) - 1);
    return status;
  }
  // The name is too long for out: it is asked for again with limit as the buffer size, then cut to
  // limit - 1 bytes.
  status = TbPathToFileSpecEx(alias, name, limit, &length);
  SetPString(out, name, size_t(limit) - 1);
  return status;
}

OSErr FileSpecToPascalPath(const FileSpec* spec, StringPtr out) {
  out[0] = 0;
  char path[kNameBufferSize];
  const OSErr status = TbFileSpecToPath(spec, path, sizeof path, 0);
  // A longer path is cut without an error: of 258 bytes the first 255 are kept and the status is
  // still noErr.
  if (status == noErr) SetPString(out, path, 256);
  return status;
}

OSErr AliasToPascalPath(Handle alias, StringPtr out, FileSpec* spec) {
  out[0] = 0;
  if (alias == 0) return noErr;
  FileSpec own{};
  // The resolution needs somewhere to put its result, so a local spec stands in when the caller
  // wants only the path. Going through ResolveAliasToSpec also means that a failure here raises
  // the change count.
  FileSpec* target = spec != nullptr ? spec : &own;
  bool changed = false;
  const OSErr status = ResolveAliasToSpec(alias, target, &changed);
  if (status != noErr) return status;
  return FileSpecToPascalPath(target, out);
}

StringPtr GetLongPathPString(const FileSpec* spec, StringPtr out) {
  // Copies the length byte and the characters, up to 256 bytes in all, without a terminator.
  std::memcpy(out, spec->name, size_t(spec->name[0]) + 1);
  return out;
}

StringPtr GetFileSpecPathPString(const FileSpec* spec, StringPtr out, int32_t limit, uint8_t dropExtension) {
  out[0] = 0;
  if (limit <= 0) return out;
  char path[256];
  // FileNameFromPath may overwrite a trailing slash, so it works on a copy and the const spec
  // stays as it is.
  std::memcpy(path, spec->name + 1, spec->name[0]);
  path[spec->name[0]] = '\0';
  if (const char* file = FileNameFromPath(path); file != nullptr) {
    SetPString(out, file, size_t(limit) - 1);
  } else {
    int32_t length = spec->name[0] < limit - 1 ? spec->name[0] : limit - 1;
    std::memcpy(out + 1, spec->name + 1, size_t(length));
    out[0] = uint8_t(length);
  }
  if (dropExtension != 0) {
    int length = out[0];
    // Index i counts characters from 0, so out[i + 1] is that character and i is the length in
    // front of it: "song.mid" has its dot at 4 and becomes "song". The last dot wins, ".mid" stays
    // whole, and so does "a.backup", whose dot lies too far from the end.
    for (int i = length - 1; i >= 1 && i >= length - 5; --i) {
      if (out[i + 1] == '.') {
        out[0] = uint8_t(i);
        break;
      }
    }
  }
  return out;
}

// The result points into path and lives only as long as it does. "/songs/" gives "songs"; "/"
// alone becomes empty and gives null.
char* FileNameFromPath(char* path) {
  size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] == '/') path[length - 1] = '\0';
  char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : nullptr;
}
