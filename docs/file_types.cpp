// Extension types are ASCII upper-cased; other bytes pass as they are.
#include "docs/file_types.h"

#include <cstring>

OSType GetExtensionType(const FileSpec* spec, FinderInfo* info) {
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  const uint8_t* name = spec->name + 1;
  int length = spec->name[0];
  int dot = -1;
  for (int i = length - 1; i >= 0 && name[i] != '/'; --i) {
    if (name[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot < 0) return kNoExtensionType;
  uint8_t code[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && dot + 1 + i < length; ++i) {
    uint8_t c = name[dot + 1 + i];
    code[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
  }
  return FourCC(code[0], code[1], code[2], code[3]);
}
