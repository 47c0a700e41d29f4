// The record is read straight from the file's resource fork, never through
// the resource chain: the file may be the program's own, already open as
// the base of the chain, or a library nothing else opens.
#include "core/version_info.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/resource_file_format.h"
#include "platform/resource_fork_io.h"

namespace {

// Product version, then file version: four words each.
constexpr uint32_t kRecordSize = 16;

struct VersionParts {
  uint16_t major, minor, third, fourth;
};

VersionParts PartsAt(const uint8_t* record) {
  return VersionParts{ReadBE16(record), ReadBE16(record + 2), ReadBE16(record + 4), ReadBE16(record + 6)};
}

bool ReadRecord(const char* path, std::vector<uint8_t>* record) {
  ResourceForkLocation where;
  std::vector<uint8_t> fork;
  ResourceForkMap map;
  if (path == nullptr || ResourceForkLocate(path, &where) != noErr || ResourceForkRead(where, &fork) != noErr ||
      ResourceForkParse(fork.data(), fork.size(), &map) != noErr)
    return false;
  for (const ResourceMapEntry& entry : map.entries) {
    if (entry.type != kVersionRecordType || entry.id != kVersionRecordId || entry.dataSize < kRecordSize) continue;
    record->assign(fork.begin() + ptrdiff_t(entry.dataStart), fork.begin() + ptrdiff_t(entry.dataStart + kRecordSize));
    return true;
  }
  return false;
}

}  // namespace

OSErr ReadExeVersionInfo(const char* path, uint16_t* versionWord, uint32_t* buildNumber, uint8_t* minor) {
  *versionWord = 0;
  *buildNumber = 0;
  std::vector<uint8_t> record;
  if (!ReadRecord(path, &record)) return kErrFileNotFound;
  const VersionParts product = PartsAt(record.data()), file = PartsAt(record.data() + 8);
  *versionWord = uint16_t((product.major & 0xFF) << 8 | std::min<uint16_t>(product.minor & 0xFF, 15) << 4 |
                          (product.third & 15));
  *buildNumber = product.fourth;
  uint16_t minorPart = product.minor & 0xFF;
  if (*versionWord == 0) {
    *versionWord = uint16_t((file.major & 0xFF) << 8 | (file.minor & 15) << 4 | (file.third & 15));
    minorPart = file.minor & 0xFF;
  }
  if (minor != nullptr) *minor = uint8_t(minorPart);
  return noErr;
}
