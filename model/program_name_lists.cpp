// An entry owns its three handles; freeing one frees them all.
#include "model/program_name_lists.h"

#include <cstring>

#include "platform/memory.h"

ProgramNameEntry* ProgramEntries(Handle list) {
  return list != 0 ? static_cast<ProgramNameEntry*>(TbHandleDeref(list)) : nullptr;
}

int32_t ProgramEntryCount(Handle list) { return list != 0 ? TbHandleSize(list) / kProgramEntrySize : 0; }

void FreeProgramNameEntry(ProgramNameEntry* entry) {
  for (Handle ProgramNameEntry::*owned : kProgramEntryHandles)
    if (entry->*owned != 0) TbHandleDispose(entry->*owned);
  std::memset(entry, 0, sizeof *entry);
}

void FreeProgramNameList(Handle* list, bool dispose) {
  if (*list == 0) return;
  const int32_t count = ProgramEntryCount(*list);
  for (int32_t i = 0; i < count; ++i) FreeProgramNameEntry(ProgramEntries(*list) + i);
  if (dispose) {
    TbHandleDispose(*list);
    *list = 0;
  } else {
    TbHandleResize(*list, 0);
  }
}
