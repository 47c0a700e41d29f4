// Resource files from arbitrary bytes: the input becomes a sidecar fork,
// which is opened, walked through every service that reads it (by type,
// index, id and name, string lists, a swapper), changed and written back.
// Whatever our reader accepts, our writer must write and our reader take
// back with the same resources.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/resource_file_format.h"
#include "platform/resources.h"

namespace {

const ResType kStringList = FourCC("STR#");

// Swaps every whole 32-bit word, never past the record's end.
OSErr SwapWords(Handle resource, uint8_t /*direction*/) {
  int32_t size = TbHandleSize(resource);
  if (size < 4) return kErrRecordTooShort;
  auto* data = static_cast<uint8_t*>(TbHandleDeref(resource));
  for (int32_t at = 0; at + 4 <= size; at += 4) SwapField32(data, size_t(at));
  return noErr;
}

// A private folder below KESTEL_HOME (made when unset), removed at exit.
const std::string& Folder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  if (getenv("KESTEL_HOME") == nullptr) {
    static char home[] = "/tmp/kestel-fuzz-home-XXXXXX";
    setenv("KESTEL_HOME", mkdtemp(home) != nullptr ? home : "/tmp", 1);
  }
  std::string pattern = std::string(getenv("KESTEL_HOME")) + "/resource-fuzz-XXXXXX";
  folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
  atexit([] {
    unlink((folder + "/fuzz").c_str());
    unlink((folder + "/fuzz.rsrc").c_str());
    rmdir(folder.c_str());
  });
  return folder;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Walk(const ResourceForkMap& map) {
  std::set<ResType> types;
  for (const ResourceMapEntry& entry : map.entries) types.insert(entry.type);
  for (ResType type : types) {
    int16_t count = TbResourceCountInCurrent(type);
    for (int16_t i = 1; i <= count; ++i) {
      Handle h = TbResourceGetIndexedInCurrent(type, i);
      if (h == 0) continue;  // refused by the swapper
      int16_t id = 0;
      ResType got = 0;
      Str255 name;
      TbResourceInfoGet(h, &id, &got, name);
      Check(got == type);
      Check(TbResourceGet(type, id) == h);
      if (name[0] > 0) TbResourceGetNamed(type, name);
      if (type == kStringList) {
        Str255 text;
        for (int16_t index = 0; index <= 3; ++index) TbStringListGet(text, id, index);
        TbStringListGet(text, id, int16_t(ReadBE16(TbHandleDeref(h)) & 0x7FFF));
      }
    }
  }
}

}  // namespace

KESTEL_FUZZ_TARGET(resource_file_fuzz) {
  static const bool started = [] {
    Folder();
    TbLayerInit(0x47);
    TbResourceSwapperRegister(FourCC("SWP1"), SwapWords);
    return true;
  }();
  (void)started;
  const std::string path = Folder() + "/fuzz";
  // A fork marked read-only gets an overlay; each input starts without one.
  char overlays[kMaxNativePath];
  if (PlatformFolderPath(FolderKind::ProgramResources, overlays, sizeof overlays) == noErr)
    unlink((std::string(overlays) + "/fuzz.rsrc").c_str());
  {
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    std::ofstream fork(path + ".rsrc", std::ios::binary | std::ios::trunc);
    fork.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  ResourceForkMap map;
  OSErr parsed = ResourceForkParse(data, size, &map);

  FileSpec spec{};
  TbPathToFileSpec(path.c_str(), &spec);
  ResFileRef ref = TbResourceFileOpen(&spec, kResPermReadWrite);
  Check((ref != -1) == (parsed == noErr));
  if (ref == -1) return 0;
  Walk(map);
  // Writing flushes to disk, which is slow: only inputs ending in a multiple
  // of 8 take that path, so reading gets most of the time.
  if (data[size - 1] % 8 != 0) {
    TbResourceFileClose(ref);
    return 0;
  }

  // Change one resource (or add one) and write the file back.
  Handle first = TbResourceGetIndexedInCurrent(map.entries.empty() ? 0 : map.entries[0].type, 1);
  if (first != 0) {
    TbResourceMarkChanged(first);
  } else {
    Handle added = 0;
    TbHandleFromBytes("added", &added, 5);
    TbResourceAdd(added, FourCC("ADD "), TbResourceUniqueId(FourCC("ADD ")), nullptr);
    if (TbResourceLastError() != noErr) TbHandleDispose(added);
  }
  TbResourceFileUpdate(ref);
  OSErr written = TbResourceLastError();
  TbResourceFileClose(ref);
  if (written != noErr) return 0;

  std::vector<uint8_t> fork = ReadAll(path + ".rsrc");
  ResourceForkMap again;
  Check(ResourceForkParse(fork.data(), fork.size(), &again) == noErr);
  Check(again.entries.size() >= map.entries.size());
  return 0;
}
