// The file layer over the platform's native files. Invariant: every failure
// comes back as a status, and a handle that failed to open is the "none"
// value, which callers must not close. Names are bytes: no case folding, no
// Unicode normalisation.
#include "docs/file_layer.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/alias_records.h"
#include "model/document_header.h"
#include "model/section_blocks.h"
#include "platform/memory.h"

namespace {

// Writes left before the injected fault strikes; 0 is no fault.
std::atomic<int32_t> gWritesBeforeFault{0};
// What a struck write returns; it has no effect while gWritesBeforeFault is 0.
std::atomic<OSErr> gInjectedWriteStatus{noErr};

// Turns a spec into a native path for both opening and renaming; `path` must have room for
// kMaxNativePath bytes.
OSErr OpenPath(const FileSpec* spec, char* path) {
  if (spec == nullptr) return kErrParam;
  return TbFileSpecToPath(spec, path, kMaxNativePath, 0);
}

// Takes the fault's turn for one write: true when this write must fail.
bool WriteFaultStrikes() {
  // Armed with 3, the count goes 3, 2, 1: two writes pass, the third fails, and so does each later
  // one until the fault is injected anew with 0.
  int32_t left = gWritesBeforeFault.load();
  if (left == 0) return false;
  if (left == 1) return true;  // stays armed: a full disk stays full
  gWritesBeforeFault.store(left - 1);
  return false;
}

}  // namespace

// Reads errno as it stands, so call it before anything else on this thread can overwrite the
// value.
OSErr MapLastWin32Error() { return StatusFromErrno(errno); }

OSErr OpenFileSpec(const FileSpec* spec, int16_t mode, NativeFile* out) {
  if (out == nullptr) return kErrParam;
  *out = kNoNativeFile;
  char path[kMaxNativePath];
  if (OSErr status = OpenPath(spec, path); status != noErr) return status;
  // All three cases open existing files only, so a missing file is a failure and is never created
  // here.
  switch (mode) {
    case kOpenWrite:
      return NativeFileOpen(path, FileAccess::Write, FileShare::None, FileDisposition::OpenExisting, out);
    case kOpenReadWrite:
      return NativeFileOpen(path, FileAccess::ReadWrite, FileShare::Read, FileDisposition::OpenExisting, out);
    default:
      return NativeFileOpen(path, FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, out);
  }
}

OSErr SeekFile(NativeFile file, int16_t mode, int64_t offset) {
  // The mask drops higher bits: mode 11 (binary 1011) acts as 3, kSeekSkip.
  switch (mode & 7) {
    case kSeekFromEnd:
      return NativeFileSeek(file, offset, SEEK_END, nullptr);
    case kSeekFromCurrent:
      // Returns without touching the file, whereas kSeekSkip with offset 0 still goes to the
      // native seek and reports its status.
      if (offset == 0) return noErr;
      return NativeFileSeek(file, offset, SEEK_CUR, nullptr);
    case kSeekSkip:
      return NativeFileSeek(file, offset, SEEK_CUR, nullptr);
    default:
      return NativeFileSeek(file, offset, SEEK_SET, nullptr);
  }
}

OSErr RenameFileSpec(const FileSpec* spec, ConstStringPtr newPath) {
  if (newPath == nullptr) return kErrParam;
  char from[kMaxNativePath];
  if (OSErr status = OpenPath(spec, from); status != noErr) return status;
  // A length byte is at most 255, so 256 bytes hold the longest name and its terminator.
  char to[256];
  // The new path is used byte for byte; unlike the source it does not pass through
  // TbFileSpecToPath.
  std::memcpy(to, newPath + 1, newPath[0]);
  to[newPath[0]] = '\0';
  return NativeFileRename(from, to);
}

OSErr CloseFile(NativeFile file) { return NativeFileClose(file); }

OSErr ReadFileBytes(NativeFile file, int32_t* count, void* buffer) {
  if (count == nullptr) return kErrParam;
  // Kept before *count is cleared, so the early returns below report no bytes transferred.
  int32_t asked = *count;
  *count = 0;
  // An empty read succeeds even at the end of the file, because the native read is not called.
  if (asked == 0) return noErr;
  return NativeFileRead(file, buffer, asked, count);
}

OSErr WriteFileBytes(NativeFile file, int32_t* count, const void* buffer) {
  if (count == nullptr) return kErrParam;
  int32_t asked = *count;
  *count = 0;
  // Empty writes do not use up a turn of the fault. When it strikes, *count is already 0, matching
  // a write that stored nothing.
  if (asked > 0 && WriteFaultStrikes()) return gInjectedWriteStatus.load();
  return NativeFileWrite(file, buffer, asked, count);
}

OSErr GetFilePosition64(NativeFile file, uint64_t* out) {
  if (out == nullptr) return kErrParam;
  int64_t position = 0;
  // Moving by 0 from the current position changes nothing and only fetches the position.
  OSErr status = NativeFileSeek(file, 0, SEEK_CUR, &position);
  *out = uint64_t(position);
  return status;
}

OSErr GetFilePosition(NativeFile file, uint32_t* out) {
  if (out == nullptr) return kErrParam;
  uint64_t position = 0;
  // The upper half is dropped without an error: position 4294967306 (4 GB + 10) comes out as 10
  // with noErr.
  OSErr status = GetFilePosition64(file, &position);
  *out = uint32_t(position);
  return status;
}

OSErr GetFileSize64(NativeFile file, uint64_t* out) {
  if (out == nullptr) return kErrParam;
  int64_t size = 0;
  OSErr status = NativeFileSize(file, &size);
  *out = uint64_t(size);
  return status;
}

OSErr GetFileSize32(NativeFile file, uint32_t* out) {
  if (out == nullptr) return kErrParam;
  uint64_t size = 0;
  // As with the position, a file of 4 GB or more reports only its low 32 bits, so use
  // GetFileSize64 where large files can occur.
  OSErr status = GetFileSize64(file, &size);
  *out = uint32_t(size);
  return status;
}

OSErr SetFileLength(NativeFile file, int64_t length) {
  // The seek comes first, so a position that is refused leaves the file's length unchanged.
  if (OSErr status = NativeFileSeek(file, length, SEEK_SET, nullptr); status != noErr) return status;
  return NativeFileSetSize(file, length);
}

OSErr ReadFileAtLocked(NativeFile file, int64_t offset, int32_t* count, void* buffer) {
  if (count == nullptr) return kErrParam;
  // `count` is also the native call's output, so the request is copied out before it can be
  // overwritten.
  const int32_t asked = *count;
  return NativeFileReadAt(file, offset, buffer, asked, count);
}

void InjectFileWriteFault(int32_t nth, OSErr status) {
  // The status is stored before the counter is armed, so a write that sees the new count also
  // finds its status.
  gInjectedWriteStatus.store(status);
  // A negative `nth` disarms the fault just as 0 does.
  gWritesBeforeFault.store(nth < 0 ? 0 : nth);
}

namespace {
constexpr int kExtensionReach = 4;  // an extension has at most four characters after its dot
}

int16_t FindExtensionDot(ConstStringPtr name) {
  int length = name[0];
  // For "song.mid" (length 8) the scan covers positions 8 down to 4, finds the dot at 5 and
  // returns 4. For ".mid" it stops at position 2, so the leading dot is part of the name and the
  // result is 4, the whole length.
  int lowest = length <= kExtensionReach + 1 ? 2 : length - kExtensionReach;
  for (int i = length; i >= lowest; --i) {  // 1-based character positions
    if (name[i] == '/') break;
    if (name[i] == '.') return int16_t(i - 1);
  }
  return int16_t(length);
}

OSErr ReplaceFileSpecName(FileSpec* spec, ConstStringPtr name) {
  // Counts the bytes up to and including the last '/': in "/a/old" that is 3, so the name "new"
  // gives "/a/new" with length 6.
  int keep = spec->name[0];
  while (keep > 0 && spec->name[keep] != '/') --keep;
  if (keep == 0) keep = spec->name[0];  // no folder: the name is appended to the whole path
  // Tested before any byte moves, which is what leaves the spec unchanged on failure.
  if (keep + name[0] > 255) return kErrPathTooLong;
  std::memmove(spec->name + 1 + keep, name + 1, name[0]);
  spec->name[0] = uint8_t(keep + name[0]);
  return noErr;
}

bool SameFileSpec(const FileSpec* a, const FileSpec* b, bool /*expandShortNames*/) {
  // Equal lengths are established first, so memcmp reads the same number of valid bytes from both.
  // The volume and folder fields take no part.
  return a->name[0] == b->name[0] && std::memcmp(a->name + 1, b->name + 1, a->name[0]) == 0;
}

// Zero-filled insertion keeps a grown block free of stale bytes.
OSErr InsertZeroedBytes(Handle block, int32_t offset, int32_t count) {
  if (OSErr status = HandleInsertBytes(block, offset, count, true); status != noErr) return status;
  // Fetched after the insertion, because growing the block may move it.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(block));
  if (bytes != nullptr && count > 0) std::memset(bytes + offset, 0, size_t(count));
  return noErr;
}

void LockHandleHigh(Handle block) {
  // The move must come first: once locked, the block stays where it is.
  TbHandleMoveHigh(block);
  TbHandleLock(block);
}

OSErr LocateFileCheckingDrive(Handle alias, FileSpec* spec, bool* changed, bool byPath) {
  // Both conditions are needed: a document without kDocFlagCurrentFormat takes the general route
  // below even when the caller asks for `byPath`.
  if (byPath && (gDocHeader.documentFlags & kDocFlagCurrentFormat) != 0) {
    if (changed != nullptr) *changed = false;
    int32_t length = 0;
    return ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, spec, 0);
  }
  return ResolveAliasToSpec(alias, spec, changed);
}
