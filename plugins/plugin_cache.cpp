// The cache file itself: its name per generation, reading one file of
// either record size, writing it whole or one record at a time, and the
// backups made at quit. A whole write never truncates the cache in place:
// it goes to a temporary file beside it that replaces the old one only
// once complete and flushed, so a failure half-way keeps the old cache.
#include "plugins/plugin_cache.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_screen_hooks.h"

namespace {

constexpr int32_t kHeaderSize = 8;
constexpr int32_t kRecordSize = int32_t(sizeof(PluginInfo));
constexpr int32_t kOldRecordSize = 128;
constexpr uint32_t kOldVersion = 1, kCurrentVersion = 2;
constexpr OSType kCacheFileType = FourCC("CATS");
constexpr int32_t kBackupCount = 4;

// The run's state: the permission flag (set once the current file could
// not be read for a reason other than its absence; from then on nothing is
// written), whether its message was shown, and the last cache file
// location built with its generation.
bool gCacheWritesBlocked = false;
bool gPermissionMessageShown = false;
int32_t gSpecGeneration = -1;
FileSpec gCacheSpec = {};
OSErr gLastReadStatus = noErr;

const char* CacheFileName(int32_t generation) {
  switch (generation) {
    case kPluginCacheGeneration75:
      return "TavrelTechHost75PluginInfo";
    case kPluginCacheGeneration7:
      return "TavrelTechHost7PluginInfo";
    case kPluginCacheGeneration6:
      return "TavrelTechHostPluginInfo";
    default:
      return "TavrelTechHost751PluginInfo";
  }
}

// The text the user is told, for the status that made it.
void ReportText(OSErr status, const char* text) {
  Str255 message;
  CopyPascalString(CStringToPascal(text), message);
  ReportErrorText(status, message);
}

// Why the cache cannot be read, in words, from the file layer's status:
// that layer refuses a folder and anything else that is no regular file
// (a FIFO would wait for a writer for ever) with statuses of their own.
std::string UnreadableCause(OSErr status) {
  if (status == StatusFromErrno(EISDIR)) return "it is a folder";
  if (status == kErrNotRegularFile) return "it is not a regular file";
  if (status == kErrPermission) return "permission denied";
  if (status > kErrnoBase) return std::strerror(status - kErrnoBase);
  return "error " + std::to_string(status);
}

// The current cache cannot be read: nothing is written over it for the
// rest of the run, and the user is told once which file and why.
void BlockUnreadableCache(const FileSpec* spec, OSErr status) {
  gLastReadStatus = status;
  gCacheWritesBlocked = true;
  if (gPermissionMessageShown) return;
  gPermissionMessageShown = true;
  const std::string path = SpecPath(spec);
  const std::string text = "The plug-in cache \"" + path + "\" cannot be read (" + UnreadableCause(status) +
                           "): what this run learns of plug-ins is not kept.";
  ReportText(status, text.c_str());
}

OSErr Combine(OSErr first, OSErr second) { return first != noErr ? first : second; }

OSErr WriteAll(NativeFile file, const void* bytes, int32_t count) {
  int32_t written = count;
  return WriteFileBytes(file, &written, bytes);
}

// The version-2 header as the file stores it: big-endian.
void BuildHeader(uint8_t* header, uint32_t byteCount) {
  WriteBE32(header, kCurrentVersion);
  WriteBE32(header + 4, byteCount);
}

// The records of the open file after its header: `count` bytes (already
// bounded by the file's size) in records of `recordSize`, widened to
// 136-byte records. 0 when memory or the read fails (gLastReadStatus).
Handle ReadRecords(NativeFile file, int64_t count, int32_t recordSize) {
  const int64_t records = count / recordSize;
  const int64_t bytes = records * recordSize;
  // Widened, the older records of a file near 2 GB would not fit a block.
  const Handle block = records * kRecordSize <= INT32_MAX ? TbHandleNewZeroed(int32_t(records * kRecordSize)) : 0;
  if (block == 0) {
    gLastReadStatus = kErrMemFull;
    return 0;
  }
  int32_t got = int32_t(bytes);
  auto* data = static_cast<uint8_t*>(TbHandleDeref(block));
  if (got > 0) gLastReadStatus = ReadFileBytes(file, &got, data);
  if (gLastReadStatus != noErr) {
    TbHandleDispose(block);
    return 0;
  }
  // From the last record to the first, so that no record is overwritten
  // before it moved.
  if (recordSize != kRecordSize) {
    for (int64_t k = records - 1; k >= 0; --k) {
      std::memmove(data + k * kRecordSize, data + k * recordSize, size_t(recordSize));
      std::memset(data + k * kRecordSize + recordSize, 0, size_t(kRecordSize - recordSize));
    }
  }
  BoundPluginInfoRecords(block);
  return block;
}

// The open file's size, or -1 when it cannot be had.
int64_t FileSize(NativeFile file) {
  uint64_t size = 0;
  return GetFileSize64(file, &size) == noErr ? int64_t(std::min<uint64_t>(size, INT32_MAX)) : -1;
}

std::string TemporaryPathFor(const std::string& path) { return path + ".new"; }

// The whole cache as a new file beside the old one, flushed, then renamed
// over it.
bool ReadWholeFile(const FileSpec* spec, std::string* bytes);

// True when the file already holds exactly these bytes: a start that
// learnt nothing new leaves the cache as it is rather than replace it with
// a flushed copy of itself.
bool CacheFileHolds(const FileSpec* spec, const uint8_t* header, const uint8_t* records, int32_t byteCount) {
  std::string bytes;
  return ReadWholeFile(spec, &bytes) && bytes.size() == size_t(kHeaderSize) + size_t(byteCount) &&
         std::memcmp(bytes.data(), header, kHeaderSize) == 0 &&
         (byteCount == 0 || std::memcmp(bytes.data() + kHeaderSize, records, size_t(byteCount)) == 0);
}

OSErr WriteWholeCache(const FileSpec* spec, const uint8_t* records, int32_t byteCount) {
  uint8_t expectedHeader[kHeaderSize];
  BuildHeader(expectedHeader, uint32_t(byteCount));
  if (CacheFileHolds(spec, expectedHeader, records, byteCount)) return noErr;
  const std::string path = SpecPath(spec);
  const std::string temporary = TemporaryPathFor(path);
  FileSpec temporarySpec = {};
  OSErr status = TbPathToFileSpec(temporary.c_str(), &temporarySpec);
  if (status != noErr) return status;
  // A temporary file left by an interrupted write holds nothing of value.
  NativeFileDelete(temporary.c_str());
  status = CreateTypedFile(temporarySpec.volume, temporarySpec.folder, temporarySpec.name, kCacheFileType);
  if (status != noErr) return status;
  NativeFile file = kNoNativeFile;
  status = OpenFileSpec(&temporarySpec, kOpenWrite, &file);
  if (status == noErr) {
    uint8_t header[kHeaderSize];
    BuildHeader(header, uint32_t(byteCount));
    status = WriteAll(file, header, kHeaderSize);
    if (status == noErr && byteCount > 0) status = WriteAll(file, records, byteCount);
    if (status == noErr) status = NativeFileFlush(file);
    status = Combine(status, CloseFile(file));
  }
  if (status == noErr) status = NativeFileReplace(temporary.c_str(), path.c_str());
  if (status != noErr) NativeFileDelete(temporary.c_str());
  return status;
}

// One record in place. A file without a version-2 header (new, short or of
// the older record size) takes the whole block instead, so that the record
// is never written under a header that does not describe it; a record
// beyond the stored count raises the count.
OSErr WriteOneRecord(const FileSpec* spec, const uint8_t* records, int32_t byteCount, int32_t index) {
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(spec, kOpenReadWrite, &file);
  if (status == kErrFileNotFound) return WriteWholeCache(spec, records, byteCount);
  if (status != noErr) return status;
  uint8_t header[kHeaderSize] = {};
  int32_t got = kHeaderSize;
  const bool headed = FileSize(file) >= kHeaderSize && ReadFileBytes(file, &got, header) == noErr &&
                      ReadBE32(header) == kCurrentVersion;
  if (!headed) {
    CloseFile(file);
    return WriteWholeCache(spec, records, byteCount);
  }
  const uint32_t end = uint32_t(index + 1) * uint32_t(kRecordSize);
  if (ReadBE32(header + 4) < end) {
    BuildHeader(header, end);
    status = SeekFile(file, kSeekFromStart, 0);
    if (status == noErr) status = WriteAll(file, header, kHeaderSize);
  }
  if (status == noErr) status = SeekFile(file, kSeekFromStart, kHeaderSize + int64_t(index) * kRecordSize);
  if (status == noErr) status = WriteAll(file, records + int64_t(index) * kRecordSize, kRecordSize);
  return Combine(status, CloseFile(file));
}

// The backup of the current file with the suffix "bu<n>".
FileSpec BackupSpec(const FileSpec* current, int32_t n) {
  FileSpec spec = {};
  const std::string path = SpecPath(current) + "bu" + std::to_string(n);
  TbPathToFileSpec(path.c_str(), &spec);
  return spec;
}

// The whole current file's bytes; false when it is no file, cannot be
// opened, is empty or does not read whole.
bool ReadWholeFile(const FileSpec* spec, std::string* bytes) {
  NativeFile file = kNoNativeFile;
  if (OpenFileSpec(spec, kOpenRead, &file) != noErr) return false;
  const int64_t size = FileSize(file);
  bool whole = size > 0;
  if (whole) {
    bytes->resize(size_t(size));
    int32_t got = int32_t(size);
    whole = ReadFileBytes(file, &got, bytes->data()) == noErr;
  }
  CloseFile(file);
  return whole;
}

}  // namespace

void ResetPluginCacheState() {
  gCacheWritesBlocked = false;
  gPermissionMessageShown = false;
  gSpecGeneration = -1;
  gLastReadStatus = noErr;
}

OSErr PluginCacheReadStatus() { return gLastReadStatus; }

int32_t PluginInfoCount(Handle records) {
  return records == 0 ? 0 : TbHandleSize(records) / kRecordSize;
}

PluginInfo* PluginInfoAt(Handle records, int32_t index) {
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(records == 0 ? nullptr : TbHandleDerefSized(records, &size));
  if (data == nullptr || index < 0 || int64_t(index + 1) * kRecordSize > size) return nullptr;
  return reinterpret_cast<PluginInfo*>(data + int64_t(index) * kRecordSize);
}

void BoundPluginInfoRecords(Handle records) {
  const int32_t count = PluginInfoCount(records);
  for (int32_t i = 0; i < count; ++i) {
    PluginInfo* record = PluginInfoAt(records, i);
    for (uint8_t* text : {record->vendorPrefix, record->name, record->categoryName})
      text[0] = std::min<uint8_t>(text[0], kPluginInfoTextMax);
    // A kind the program does not know is a kind not recorded.
    if (record->kindPlusOne > kPluginKindShellMember + 1) record->kindPlusOne = 0;
  }
}

OSErr GetPluginCacheFileSpec(int32_t generation, FileSpec* spec) {
  OSErr status = noErr;
  if (generation != gSpecGeneration) {
    status = GetCompanyFolderSpec(&gCacheSpec, CacheFileName(generation), kCsidlCommonAppData);
    gSpecGeneration = status == noErr ? generation : -1;
  }
  *spec = gCacheSpec;
  return status;
}

Handle ReadPluginCacheFile(int32_t generation, FileSpec* spec, bool* found) {
  *found = false;
  gLastReadStatus = noErr;
  FileSpec local = {};
  if (spec == nullptr) spec = &local;
  if (OSErr status = GetPluginCacheFileSpec(generation, spec); status != noErr) return 0;
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(spec, kOpenRead, &file);
  if (status != noErr) {
    if (generation == kPluginCacheCurrent && status != kErrFileNotFound) BlockUnreadableCache(spec, status);
    return 0;
  }
  Handle records = 0;
  const int64_t size = FileSize(file);
  uint8_t header[kHeaderSize] = {};
  int32_t got = int32_t(std::min<int64_t>(std::max<int64_t>(size, 0), kHeaderSize));
  if (got >= 4 && ReadFileBytes(file, &got, header) == noErr) {
    const uint32_t version = ReadBE32(header);
    if (version == kOldVersion || version == kCurrentVersion) {
      if (version == kOldVersion) gPluginScreen.HideSplashWindow();
      *found = true;
      // The stored count is believed only as far as the file holds whole
      // records after the header.
      const int64_t stored = got == kHeaderSize ? int64_t(ReadBE32(header + 4)) : 0;
      const int64_t count = std::min<int64_t>(stored, std::max<int64_t>(size - kHeaderSize, 0));
      records = ReadRecords(file, count, version == kOldVersion ? kOldRecordSize : kRecordSize);
    }
  }
  CloseFile(file);
  return records;
}

OSErr WritePluginCache(Handle records, int32_t index) {
  if (records == 0 || gCacheWritesBlocked) return kErrParam;
  FileSpec spec = {};
  if (OSErr status = GetPluginCacheFileSpec(kPluginCacheCurrent, &spec); status != noErr) return status;
  const uint8_t state = TbHandleStateGet(records);
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(TbHandleLock(records));
  TbHandleDerefSized(records, &size);
  const int32_t byteCount = size / kRecordSize * kRecordSize;
  OSErr status = kErrParam;
  if (data != nullptr && index < 0) status = WriteWholeCache(&spec, data, byteCount);
  else if (data != nullptr && int64_t(index + 1) * kRecordSize <= byteCount)
    status = WriteOneRecord(&spec, data, byteCount, index);
  TbHandleStateSet(records, state);
  return status;
}

OSErr BackupPluginCache() {
  FileSpec current = {};
  if (OSErr status = GetPluginCacheFileSpec(kPluginCacheCurrent, &current); status != noErr) return status;
  std::string bytes;
  if (!ReadWholeFile(&current, &bytes)) return noErr;
  const FileSpec oldest = BackupSpec(&current, kBackupCount);
  NativeFile probe = kNoNativeFile;
  if (OpenFileSpec(&oldest, kOpenRead, &probe) == noErr) {
    CloseFile(probe);
    TbFileDelete(&oldest);
  }
  for (int32_t n = kBackupCount - 1; n >= 1; --n) {
    const FileSpec from = BackupSpec(&current, n);
    const FileSpec to = BackupSpec(&current, n + 1);
    const OSErr status = RenameFileSpec(&from, to.name);
    if (status == kErrSoftwareLock || status == kErrPermission)
      ReportText(status, "Permission set wrong on Devuvaruzirudeda folder");
  }
  const FileSpec newest = BackupSpec(&current, 1);
  OSErr status = CreateTypedFile(newest.volume, newest.folder, newest.name, kCacheFileType);
  NativeFile file = kNoNativeFile;
  if (status == noErr) status = OpenFileSpec(&newest, kOpenWrite, &file);
  if (status != noErr) return status;
  status = WriteAll(file, bytes.data(), int32_t(bytes.size()));
  // A backup that a failed rotation left in place is cut to the new copy.
  if (status == noErr) status = SetFileLength(file, int64_t(bytes.size()));
  return Combine(status, CloseFile(file));
}
