// Names are bytes: no case folding, no Unicode normalisation.
#include "docs/file_layer_names.h"

#include <cstring>

namespace {
constexpr int kExtensionReach = 4;  // an extension has at most four characters after its dot
}

int16_t FindExtensionDot(ConstStringPtr name) {
  int length = name[0];
  int lowest = length <= kExtensionReach + 1 ? 2 : length - kExtensionReach;
  for (int i = length; i >= lowest; --i) {  // 1-based character positions
    if (name[i] == '/') break;
    if (name[i] == '.') return int16_t(i - 1);
  }
  return int16_t(length);
}

OSErr ReplaceFileSpecName(FileSpec* spec, ConstStringPtr name) {
  int keep = spec->name[0];
  while (keep > 0 && spec->name[keep] != '/') --keep;
  if (keep == 0) keep = spec->name[0];  // no folder: the name is appended to the whole path
  if (keep + name[0] > 255) return kErrPathTooLong;
  std::memmove(spec->name + 1 + keep, name + 1, name[0]);
  spec->name[0] = uint8_t(keep + name[0]);
  return noErr;
}

bool SameFileSpec(const FileSpec* a, const FileSpec* b, bool /*expandShortNames*/) {
  return a->name[0] == b->name[0] && std::memcmp(a->name + 1, b->name + 1, a->name[0]) == 0;
}
