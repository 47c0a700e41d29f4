// The plug-in cache reader over arbitrary bytes. The first byte picks where
// the bytes go: the cache file of one of the four generations, or a record
// of the oldest generation's resources ('BMID' 148, 143 or 136, with or
// without the purge). Whatever the input, loading gives whole 136-byte
// records, no more than the input can hold, with bounded strings and known
// kinds; and the records written back whole read back unchanged.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "plugins/plugin_cache.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr int32_t kGenerations[] = {kPluginCacheCurrent, kPluginCacheGeneration75, kPluginCacheGeneration7,
                                    kPluginCacheGeneration6};
constexpr int16_t kResourceIds[] = {148, 143, 136};
constexpr size_t kRecord = sizeof(PluginInfo);

std::string CachePath(int32_t generation) {
  FileSpec spec = {};
  GetPluginCacheFileSpec(generation, &spec);
  return SpecPath(&spec);
}

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  if (getenv("KESTEL_HOME") == nullptr) setenv("KESTEL_HOME", MakeFuzzFolder("kestel-cache-fuzz-").c_str(), 1);
  TbLayerInit(0x47);
}

void ClearCacheFolder() {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(CachePath(kPluginCacheCurrent)).parent_path();
  for (const auto& item : std::filesystem::directory_iterator(folder, ignored))
    if (item.path().filename().string().rfind("TavrelTech", 0) == 0) std::filesystem::remove(item.path(), ignored);
  ResetPluginCacheState();
}

void PutResource(int16_t id, const uint8_t* data, size_t size) {
  FileSpec spec = {};
  GetPluginCacheFileSpec(kPluginCacheGeneration6, &spec);
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("KPRF"));
  const ResFileRef file = TbResourceFileOpen(&spec, kResPermReadWrite);
  if (file == -1) return;
  Handle record = 0;
  if (TbHandleFromBytes(data, &record, int32_t(size)) == noErr) {
    const uint8_t noName[1] = {0};
    TbResourceAdd(record, FourCC("BMID"), id, noName);
  }
  TbResourceFileClose(file);
}

std::string Bytes(Handle block) {
  return std::string(static_cast<const char*>(TbHandleDeref(block)), size_t(TbHandleSize(block)));
}

}  // namespace

KESTEL_FUZZ_TARGET(plugin_cache_fuzz) {
  if (size < 1 || size > 64 * 1024) return 0;
  Start();
  ClearCacheFolder();
  const uint8_t selector = data[0] % 7;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  // The records the input can hold at most, widened.
  size_t limit = 0;
  if (selector < 4) {
    PutFile(CachePath(kGenerations[selector]), body, bodySize);
    limit = bodySize / 128 * kRecord;
  } else {
    PutResource(kResourceIds[selector - 4], body, bodySize);
    limit = bodySize / 96 * kRecord;
  }
  OSErr status = noErr;
  const Handle records = LoadPluginCache(&status, (data[0] & 0x80) != 0);
  Check(records != 0);
  const size_t loaded = size_t(TbHandleSize(records));
  Check(loaded % kRecord == 0 && loaded <= limit);
  for (int32_t i = 0; i < PluginInfoCount(records); ++i) {
    const PluginInfo* record = PluginInfoAt(records, i);
    Check(record->vendorPrefix[0] <= 31 && record->name[0] <= 31 && record->categoryName[0] <= 31);
    Check(record->kindPlusOne <= 18);
  }
  const std::string before = Bytes(records);
  if (WritePluginCache(records, -1) == noErr) {
    ResetPluginCacheState();
    const Handle again = LoadPluginCache(&status, false);
    Check(again != 0 && Bytes(again) == before);
    TbHandleDispose(again);
  }
  TbHandleDispose(records);
  return 0;
}
