// A program-name list frees the names block of every entry before the list
// itself.
#include "model/program_name_lists.h"

#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
constexpr int32_t kProgramEntrySize = 128;
constexpr size_t kProgramEntryNames = 92;
}  // namespace

void FreeProgramNameList(Handle* list, bool dispose) {
  if (*list == 0) return;
  auto* entries = static_cast<uint8_t*>(TbHandleDeref(*list));
  const int32_t count = entries ? TbHandleSize(*list) / kProgramEntrySize : 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = entries + i * kProgramEntrySize;
    const Handle names = LoadField<Handle>(entry, kProgramEntryNames);
    if (names != 0) TbHandleDispose(names);
    StoreField<Handle>(entry, kProgramEntryNames, 0);
  }
  if (dispose) {
    TbHandleDispose(*list);
    *list = 0;
  } else {
    TbHandleResize(*list, 0);
  }
}
