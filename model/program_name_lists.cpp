// An entry owns its three handles; freeing one frees them all.
#include "model/program_name_lists.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/small_utilities.h"
#include "platform/memory.h"

ProgramNameEntry* ProgramEntries(Handle list) {
  return list != 0 ? static_cast<ProgramNameEntry*>(TbHandleDeref(list)) : nullptr;
}

int32_t ProgramEntryCount(Handle list) { return list != 0 ? TbHandleSize(list) / kProgramEntrySize : 0; }

int32_t gCurrentProgramEntry = -1;

void SetCurrentProgramEntry(int32_t index) {
  gCurrentProgramEntry = index >= 0 && index < ProgramEntryCount(gProgramNameList) ? index : -1;
}

void FreeProgramNameEntry(ProgramNameEntry* entry) {
  if (gCurrentProgramEntry >= 0 && entry == ProgramEntries(gProgramNameList) + gCurrentProgramEntry)
    gCurrentProgramEntry = -1;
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

OSErr CloneProgramNameList(Handle* out) {
  *out = 0;
  if (gProgramNameList == 0) return noErr;
  Handle copy = 0;
  if (OSErr status = CloneHandleChecked(gProgramNameList, &copy); status != noErr) return status;
  // Until its own are cloned, each copied entry holds no handle, so that a
  // failure frees only what the copy owns.
  const int32_t count = ProgramEntryCount(copy);
  for (int32_t i = 0; i < count; ++i)
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) (ProgramEntries(copy) + i)->*owned = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) {
      const Handle source = (ProgramEntries(gProgramNameList) + i)->*owned;
      if (source == 0) continue;
      Handle cloned = 0;
      if (OSErr status = CloneHandleChecked(source, &cloned); status != noErr) {
        FreeProgramNameList(&copy, true);
        return status;
      }
      (ProgramEntries(copy) + i)->*owned = cloned;
    }
  }
  *out = copy;
  return noErr;
}

int32_t CountNamedEntries() {
  int32_t named = 0;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
    if (entry.name[0] != 0 || entry.abbreviation[0] != 0) ++named;
  }
  return named;
}
