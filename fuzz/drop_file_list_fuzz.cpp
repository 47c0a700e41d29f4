// A dropped file list over arbitrary bytes, as another program could hand
// it over: the names are read within the block, and every name that passes
// for one of the program's pseudo names decodes to bytes that encode back
// to the same name, so nothing but a whole, well-formed name reaches the
// windows that take the program's own data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/win/manager/drag_drop.h"
#include "windows/drag_drop.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

KESTEL_FUZZ_TARGET(drop_file_list_fuzz) {
  static const bool started = TbLayerInit(0x47) == noErr;
  Check(started);
  if (size > (1u << 20)) return 0;
  const Handle list = TbHandleNew(int32_t(size));
  if (list == 0) return 0;
  if (size > 0) std::memcpy(TbHandleDeref(list), data, size);
  std::vector<std::string> names;
  if (DropFilesRead(list, &names) == S_OK) {
    for (const std::string& name : names) {
      Check(name.find('\0') == std::string::npos && !name.empty());
      OSType type = 0;
      std::vector<uint8_t> bytes;
      if (!DecodePseudoName(name, &type, &bytes)) continue;
      std::string again;
      Check(MakePseudoName(type, bytes.data(), int32_t(bytes.size()), &again) == noErr);
      Check(again == name);
    }
  } else {
    Check(names.empty());
  }
  TbHandleDispose(list);
  return 0;
}
