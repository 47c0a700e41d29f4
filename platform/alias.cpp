// The platform's alias services. New references are always the program's own
// record (a whole path); classic records from other systems are resolved by
// the paths their extra entries hold. Blocks come from disk: nothing is read
// outside min(size field, block size), and a short record is an error.
#include "platform/alias.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace {

struct AliasBlock {
  const uint8_t* bytes = nullptr;
  int32_t size = 0;
};

bool BlockOf(Handle alias, AliasBlock* out) {
  if (alias == 0) return false;
  out->bytes = static_cast<const uint8_t*>(TbHandleDeref(alias));
  out->size = TbHandleSize(alias);
  return out->bytes != nullptr;
}

void SpecFromPath(const std::string& path, FileSpec* out) {
  std::memset(out, 0, sizeof *out);
  out->name[0] = uint8_t(path.size());
  std::memcpy(out->name + 1, path.data(), path.size());
}

bool Exists(const std::string& path) { return !path.empty() && NativeFileExists(path.c_str()) == noErr; }

// Text of an entry up to its first NUL.
std::string EntryText(const ClassicAliasEntry& entry) {
  const char* text = reinterpret_cast<const char*>(entry.data);
  return std::string(text, strnlen(text, entry.length));
}

// "Volume:folder:file" becomes "/folder/file": the volume is the root here,
// and a '/' inside a classic name is the ':' of the same name in a path.
std::string PathFromColonPath(const std::string& colonPath) {
  size_t volumeEnd = colonPath.find(':');
  if (volumeEnd == std::string::npos || volumeEnd + 1 >= colonPath.size()) return {};
  std::string path = "/";
  for (size_t i = volumeEnd + 1; i < colonPath.size(); ++i) {
    char c = colonPath[i];
    path += c == ':' ? '/' : c == '/' ? ':' : c;
  }
  return path;
}

// The whole paths a classic record names, the POSIX path first. Paths that
// no file spec can hold are left out.
std::vector<std::string> ClassicPaths(const AliasBlock& block) {
  int32_t extent = ClassicAliasExtent(block.bytes, block.size);
  std::string posix;
  std::string colon;
  int32_t offset = kClassicAliasEntriesOffset;
  ClassicAliasEntry entry;
  for (int i = 0; i < kClassicAliasMaxEntries && ClassicAliasNextEntry(block.bytes, extent, &offset, &entry); ++i) {
    if (entry.tag == kAliasTagPosixPath && posix.empty()) posix = EntryText(entry);
    if (entry.tag == kAliasTagFullPath && colon.empty()) colon = PathFromColonPath(EntryText(entry));
  }
  std::vector<std::string> paths;
  for (const std::string& path : {posix, colon}) {
    if (!path.empty() && path[0] == '/' && path.size() <= 255) paths.push_back(path);
  }
  return paths;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target's name as the classic header keeps it, when it is plain text
// (names in an older script's encoding are left to the path entries).
std::string ClassicFileName(const AliasBlock& block) {
  int32_t extent = ClassicAliasExtent(block.bytes, block.size);
  if (extent <= kClassicAliasFileNameOffset) return {};
  const uint8_t* name = block.bytes + kClassicAliasFileNameOffset;
  int32_t length = name[0];
  if (length == 0 || length > 63 || kClassicAliasFileNameOffset + 1 + length > extent) return {};
  if (!TextIsValidUtf8(name + 1, length)) return {};
  return std::string(reinterpret_cast<const char*>(name + 1), size_t(length));
}

bool OwnSpec(const AliasBlock& block, FileSpec* out) {
  if (block.size < int32_t(sizeof(OwnAliasRecord))) return false;
  OwnAliasRecord record;
  std::memcpy(&record, block.bytes, sizeof record);
  *out = record.spec;
  return true;
}

// The target's full path, resolved or not: 0, or -50 when the block is no
// alias record or names no path.
OSErr TargetPath(const AliasBlock& block, std::string* out) {
  FileSpec spec;
  if (IsOwnAliasRecord(block.bytes, block.size)) {
    if (!OwnSpec(block, &spec) || spec.name[0] == 0) return kErrParam;
    *out = SpecPath(&spec);
    return noErr;
  }
  std::vector<std::string> paths = ClassicPaths(block);
  if (paths.empty()) return kErrParam;
  *out = paths.front();
  return noErr;
}

}  // namespace

bool IsOwnAliasRecord(const uint8_t* block, int32_t size) {
  return block != nullptr && size >= 4 && LoadField<uint32_t>(block, 0) == kOwnAliasTag;
}

int32_t ClassicAliasExtent(const uint8_t* block, int32_t blockSize) {
  if (block == nullptr || blockSize < kClassicAliasSizeOffset + 2 || LoadField<uint32_t>(block, 0) != 0) return 0;
  int32_t stated = ReadBE16(block + kClassicAliasSizeOffset);
  return stated < blockSize ? stated : blockSize;
}

bool ClassicAliasNextEntry(const uint8_t* record, int32_t extent, int32_t* offset, ClassicAliasEntry* entry) {
  int32_t at = *offset;
  if (record == nullptr || at < 0 || at + 4 >= extent) return false;
  uint16_t tag = ReadBE16(record + at);
  uint16_t length = ReadBE16(record + at + 2);
  if (tag == kAliasTagEnd || at + 4 + int32_t(length) > extent) return false;
  entry->tag = tag;
  entry->length = length;
  entry->data = record + at + 4;
  *offset = at + 4 + length + (length & 1);
  return true;
}

OSErr TbAliasNew(const FileSpec* /*fromFile*/, const FileSpec* target, Handle* out) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (target == nullptr || out == nullptr) return kErrParam;
  *out = 0;
  if (target->name[0] == 0) return kErrFileNotFound;
  if (OSErr status = NativeFileExists(SpecPath(target).c_str()); status != noErr) return status;
  Handle alias = TbHandleNewZeroed(int32_t(sizeof(OwnAliasRecord)));
  void* bytes = alias != 0 ? TbHandleDeref(alias) : nullptr;
  if (bytes == nullptr) {
    OSErr status = TbMemoryLastError();
    return status != noErr ? status : kErrMemFull;
  }
  OwnAliasRecord record{};
  record.tag = kOwnAliasTag;
  record.spec = *target;
  std::memcpy(bytes, &record, sizeof record);
  *out = alias;
  return noErr;
}

OSErr TbAliasResolve(const FileSpec* /*fromFile*/, Handle alias, FileSpec* out, bool* changed) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (changed != nullptr) *changed = false;
  AliasBlock block;
  if (out == nullptr || !BlockOf(alias, &block)) return kErrParam;
  if (IsOwnAliasRecord(block.bytes, block.size)) {
    FileSpec spec;
    if (!OwnSpec(block, &spec)) return kErrParam;
    *out = spec;
    return Exists(SpecPath(&spec)) ? noErr : kErrFileNotFound;
  }
  std::vector<std::string> paths = ClassicPaths(block);
  if (paths.empty()) return kErrParam;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!Exists(paths[i])) continue;
    SpecFromPath(paths[i], out);
    if (changed != nullptr) *changed = i > 0;
    return noErr;
  }
  SpecFromPath(paths.front(), out);
  return kErrFileNotFound;
}

OSErr TbAliasFullPathText(Handle alias, OSType type, int16_t style, char* out, int32_t size) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (out == nullptr || size <= 0) return kErrParam;
  out[0] = '\0';
  AliasBlock block;
  if (type != kAliasDataRefType || style != kNativePathStyle || !BlockOf(alias, &block)) return kErrParam;
  std::string path;
  if (OSErr status = TargetPath(block, &path); status != noErr) return status;
  if (path.size() >= size_t(size)) return kErrPathTooLong;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return noErr;
}

OSErr TbPathToFileSpecEx(Handle alias, char* name, int32_t limit, int32_t* length) {
  if (!TbLayerStarted()) return kErrLayerNotStarted;
  if (length != nullptr) *length = 0;
  if (name == nullptr || limit <= 0) return kErrParam;
  name[0] = '\0';
  AliasBlock block;
  if (!BlockOf(alias, &block)) return kErrParam;
  std::string text = IsOwnAliasRecord(block.bytes, block.size) ? std::string() : ClassicFileName(block);
  if (text.empty()) {
    std::string path;
    if (OSErr status = TargetPath(block, &path); status != noErr) return status;
    text = LastComponent(path);
  }
  size_t kept = text.size() < size_t(limit) ? text.size() : size_t(limit) - 1;
  std::memcpy(name, text.data(), kept);
  name[kept] = '\0';
  if (length != nullptr) *length = int32_t(kept);
  return kept < text.size() ? kErrBadName : noErr;
}
