// Loading the cache: the current file, else the files of older program
// generations, else the records the oldest generation kept as resources
// ('BMID' 148 of ready records, or 143 and 136 of a shorter form that is
// widened here). Whatever the source, the caller gets whole, bounded
// records, and an empty block when no cache exists anywhere, so that the
// first scan's whole write makes one.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"

namespace {

constexpr int16_t kReadyRecords = 148, kSplitRecords = 143, kOldRecords = 136;
constexpr int32_t kOldResourceRecordSize = 96;
constexpr int32_t kWidenedRecordSize = int32_t(sizeof(PluginInfo));
// Where an old record starts in the widened one.
constexpr int32_t kOldRecordStart = 32;
// In 'BMID' 143 the old record's bytes 80 and 81 marked a vendor split:
// 0xFF and the split's length. They land on the kind byte and the byte
// after it.
constexpr uint8_t kSplitMarker = 0xFF;

bool Implausible(const PluginInfo* record) {
  return record->name[0] == 0 ||
         (record->inputCount == 0 && record->outputCount == 0 && record->categoryName[0] > 0 &&
          record->categoryName[1] == '(');
}

// 'BMID' 148 with the implausible records dropped when asked.
void PurgeRecords(Handle records) {
  int32_t kept = 0;
  const int32_t count = PluginInfoCount(records);
  auto* data = static_cast<uint8_t*>(TbHandleDeref(records));
  for (int32_t i = 0; i < count; ++i) {
    const auto* record = reinterpret_cast<const PluginInfo*>(data + int64_t(i) * kWidenedRecordSize);
    if (Implausible(record)) continue;
    if (kept != i) std::memmove(data + int64_t(kept) * kWidenedRecordSize, record, kWidenedRecordSize);
    ++kept;
  }
  TbHandleResize(records, kept * kWidenedRecordSize);
}

// The vendor part that 'BMID' 143 kept inside the name moves to the vendor
// prefix. A split longer than the name (of at most 31 characters) is left
// alone.
void MoveSplitToVendor(PluginInfo* record) {
  const uint8_t split = record->unused[0];
  if (record->kindPlusOne != kSplitMarker || split == 0) return;
  record->kindPlusOne = 0;
  record->unused[0] = 0;
  const uint8_t length = std::min(record->name[0], kPluginInfoTextMax);
  if (split > length) return;
  record->vendorPrefix[0] = uint8_t(split - 1);
  std::memcpy(record->vendorPrefix + 1, record->name + 1, size_t(split - 1));
  record->name[0] = uint8_t(length - split);
  std::memmove(record->name + 1, record->name + 1 + split, record->name[0]);
  std::memset(record->name + 1 + record->name[0], 0, size_t(kPluginInfoTextMax - record->name[0]));
}

// The 96-byte records of 'BMID' 143 or 136 widened to cache records: each
// old record fills the widened one from its vendor prefix's end; only whole
// old records are taken.
Handle WidenOldRecords(Handle old, int16_t id, bool resourceFileNew) {
  const int32_t count = TbHandleSize(old) / kOldResourceRecordSize;
  const Handle records = TbHandleNewZeroed(count * kWidenedRecordSize);
  if (records == 0) return 0;
  const auto* from = static_cast<const uint8_t*>(TbHandleDeref(old));
  auto* to = static_cast<uint8_t*>(TbHandleDeref(records));
  for (int32_t i = 0; i < count; ++i) {
    auto* record = reinterpret_cast<PluginInfo*>(to + int64_t(i) * kWidenedRecordSize);
    std::memcpy(to + int64_t(i) * kWidenedRecordSize + kOldRecordStart, from + int64_t(i) * kOldResourceRecordSize,
                kOldResourceRecordSize);
    if (id == kSplitRecords) MoveSplitToVendor(record);
    if (id == kOldRecords && resourceFileNew) {
      record->instantiationCount = 0;
      record->discoveredTime = 0;
    }
    record->optionFlags &= ~kPluginOptionHidden;
    record->uniqueId = 0;
  }
  return records;
}

// The records of the oldest generation's resources, or 0 when it has none.
Handle ReadResourceRecords(bool purge, bool resourceFileNew) {
  Handle records = GetBmidResource(kReadyRecords);
  if (records != 0) {
    TbHandleResize(records, PluginInfoCount(records) * kWidenedRecordSize);
    if (purge) PurgeRecords(records);
    return records;
  }
  for (int16_t id : {kSplitRecords, kOldRecords}) {
    const Handle old = GetBmidResource(id);
    if (old == 0) continue;
    records = WidenOldRecords(old, id, resourceFileNew);
    TbHandleDispose(old);
    return records;
  }
  return 0;
}

}  // namespace

Handle LoadPluginCache(OSErr* status, bool purge) {
  OSErr local = noErr;
  if (status == nullptr) status = &local;
  *status = noErr;
  bool found = false;
  FileSpec spec = {};
  Handle records = ReadPluginCacheFile(kPluginCacheCurrent, &spec, &found);
  if (found || records != 0 || PluginCacheReadStatus() != noErr) {
    *status = PluginCacheReadStatus();
    return records;
  }
  records = ReadPluginCacheFile(kPluginCacheGeneration75, &spec, &found);
  if (records != 0) return records;
  records = ReadPluginCacheFile(kPluginCacheGeneration7, &spec, &found);
  if (found) return records;
  records = ReadPluginCacheFile(kPluginCacheGeneration6, &spec, &found);
  if (found) {
    const std::string old = SpecPath(&spec) + ".old";
    *status = RenameFileSpec(&spec, CStringToPascal(old.c_str()));
    return records;
  }

  // The oldest generation kept its records as resources of its file.
  GetPluginCacheFileSpec(kPluginCacheGeneration6, &spec);
  const ResFileRef saved = TbResourceFileCurrent();
  ResFileRef file = TbResourceFileOpen(&spec, kResPermReadWrite);
  bool resourceFileNew = false;
  if (file == -1) {
    TbResourceFileCreate(&spec, kKestelCreator, kPreferencesFileType);
    const OSErr created = TbResourceLastError();
    if (created == noErr || created == kErrDuplicateFile) {
      file = TbResourceFileOpen(&spec, kResPermReadWrite);
      resourceFileNew = true;
    }
  }
  if (file == -1) {
    *status = TbResourceLastError();
    TbResourceFileUse(saved);
    return TbHandleNewZeroed(0);
  }
  TbResourceFileUse(file);
  records = ReadResourceRecords(purge, resourceFileNew);
  UseAppResourceFile(file);
  if (records == 0) return TbHandleNewZeroed(0);
  BoundPluginInfoRecords(records);
  WritePluginCache(records, -1);
  return records;
}
