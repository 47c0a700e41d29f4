// An entry owns its three handles; freeing one frees them all.
#include "model/program_name_lists.h"

#include <algorithm>
#include <cstring>

#include "core/arithmetic.h"
#include "core/memory_helpers.h"
#include "core/small_utilities.h"
#include "platform/memory.h"

// Keeps the program-name list as one block of fixed-size entries and frees, deep-copies, counts
// and numbers them. Entries are addressed through ProgramEntries by index, and the address is
// fetched again after each allocation or disposal because the block may move. Freeing runs entry
// by entry before the block itself goes, and CloneProgramNameList uses that same path to undo a
// copy that failed halfway.
Handle gProgramNameList = 0;

ProgramNameEntry* ProgramEntries(Handle list) {
  return list != 0 ? static_cast<ProgramNameEntry*>(TbHandleDeref(list)) : nullptr;
}

static_assert(kProgramEntrySize == 128, "entries are counted as 128-byte records");
int32_t ProgramEntryCount(Handle list) { return HandleSizeIn128s(list); }

int32_t gCurrentProgramEntry = -1;

void SetCurrentProgramEntry(int32_t index) {
  gCurrentProgramEntry = index >= 0 && index < ProgramEntryCount(gProgramNameList) ? index : -1;
}

void FreeProgramNameEntry(ProgramNameEntry* entry) {
  // The match is by address, so freeing an entry of a copied list leaves the current index alone.
  if (gCurrentProgramEntry >= 0 && entry == ProgramEntries(gProgramNameList) + gCurrentProgramEntry)
    gCurrentProgramEntry = -1;
  for (Handle ProgramNameEntry::*owned : kProgramEntryHandles)
    if (entry->*owned != 0) TbHandleDispose(entry->*owned);
  // With its handles zeroed, an entry freed a second time disposes nothing.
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
    // *list keeps its handle, now to an empty block.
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
      // The source handle comes from the original list, since the copy's fields were just zeroed.
      const Handle source = (ProgramEntries(gProgramNameList) + i)->*owned;
      if (source == 0) continue;
      Handle cloned = 0;
      if (OSErr status = CloneHandleChecked(source, &cloned); status != noErr) {
        // Handles not yet cloned are still 0 and are skipped, and *out has stayed 0 since the
        // start.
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
    // Byte 0 of each field is its length, so this tests for text and ignores whether the entry has
    // a names handle.
    if (entry.name[0] != 0 || entry.abbreviation[0] != 0) ++named;
  }
  return named;
}

namespace {
bool ListIdInUse(uint16_t id) {
  const int32_t count = ProgramEntryCount(gProgramNameList);
  for (int32_t i = 0; i < count; ++i) {
    const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
    // An id left in an entry without names does not count as taken.
    if (entry.names != 0 && entry.listId == id) return true;
  }
  return false;
}
}  // namespace

uint16_t UniqueProgramListId(const ProgramNameEntry& entry, uint16_t id) {
  uint16_t candidate = id;
  if (candidate == 0) {
    // A damaged length byte must not carry the sum past the name field.
    const uint8_t length = std::min(entry.name[0], uint8_t(kProgramNameLength));
    if (length > 0) {
      // The first character weighs 512 and the others 1: "AB" gives 65 x 512 + 66 = 33346. Larger
      // sums wrap to 16 bits.
      uint32_t sum = uint32_t(entry.name[1]) * 512u;
      for (int32_t i = 2; i <= length; ++i) sum += entry.name[i];
      candidate = uint16_t(sum);
    }
    // Still 0 for an empty name, or for a sum that wrapped to exactly 0.
    if (candidate == 0) candidate = uint16_t(RandomBelow(65535));
  }
  // Once every 16-bit id was tried (all in use) the search ends rather than
  // running forever.
  for (uint32_t tried = 0; tried < 0x10000 && ListIdInUse(candidate); ++tried) ++candidate;
  return candidate;
}
