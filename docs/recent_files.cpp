// Entries are found again by their alias record, which survives the file
// being renamed or moved; the spec beside it is only a cache that a menu
// rebuild fills. Resolving can be slow (a network volume), so a rebuild
// gives it half a second and leaves the rest for the next one.
#include "docs/recent_files.h"

#include <cstring>

#include "core/alias_records.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/time.h"

namespace {

// The tick counter runs at 60 a second, so 30 ticks are the half second a rebuild may spend.
constexpr uint32_t kResolveTicks = 30;
// Submenu items count from 1, so offset 4 is item 5; this must agree with kRecentItemFirstEntry.
constexpr uint32_t kMenuCommandOffset = 4;
constexpr uint16_t kClearYes = 2;

// Capacity, base id, then run-time state. Base ids lie 100 apart, and the longest list needs ids
// only up to 6000 + 4 + 74 = 6078, so the ranges stay apart.
RecentList gRecentLists[kRecentListCount] = {
    {75, 6000, 0, 0, 0}, {35, 6100, 0, 0, 0}, {30, 6200, 0, 0, 0}, {15, 6300, 0, 0, 0}, {35, 6400, 0, 0, 0},
};

RecentEntry* Entries(const RecentList* list) {
  return list->entries != 0 ? static_cast<RecentEntry*>(TbHandleDeref(list->entries)) : nullptr;
}

// Counts slots, the empty ones included: a block of 24000 bytes holds 24000 / 320 = 75. It is 0
// until the block is made, so index checks fail and loops do nothing.
int32_t EntryCount(const RecentList* list) {
  return list->entries != 0 ? TbHandleSize(list->entries) / int32_t(sizeof(RecentEntry)) : 0;
}

// Zeroed memory matters: a slot without name and reference is what the other functions take as
// empty.
bool EnsureEntries(RecentList* list) {
  if (list->entries == 0) list->entries = TbHandleNewZeroed(int32_t(list->capacity * sizeof(RecentEntry)));
  return list->entries != 0;
}

// The entry owns its alias record, so a caller that wants to keep the record must zero the field
// first.
void ClearEntry(RecentEntry* entry) {
  if (entry->fileReference != 0) TbHandleDispose(entry->fileReference);
  std::memset(entry, 0, sizeof *entry);
}

// Moves entry `from` to the front, the entries before it one down.
void MoveToFront(RecentList* list, int32_t from) {
  // With A B C D and `from` 2 the result is C A B D. The copy is taken first because the move
  // overwrites slot `from`; handles only change places, so none is disposed here.
  RecentEntry* entries = Entries(list);
  RecentEntry moved = entries[from];
  std::memmove(entries + 1, entries, size_t(from) * sizeof(RecentEntry));
  entries[0] = moved;
}

bool HasName(const RecentEntry& entry) { return entry.spec.name[0] != 0; }

}  // namespace

RecentList* GetRecentList(int16_t list) {
  return list >= 0 && list < kRecentListCount ? &gRecentLists[list] : nullptr;
}

RecentEntry* GetRecentEntry(int16_t list, int32_t index) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr || index < 0 || index >= EntryCount(recent)) return nullptr;
  return Entries(recent) + index;
}

// Without `path` the result points into the entry itself and lasts only until the entry is changed
// or moved. An empty slot gives null with noErr.
ConstStringPtr GetRecentEntryPath(RecentEntry* entry, OSErr* status, StringPtr path, bool /*display*/) {
  *status = noErr;
  // A cached name is returned without looking at the disk, so success here does not prove that the
  // file still exists.
  if (!HasName(*entry) && entry->fileReference != 0) {
    bool changed = false;
    FileSpec resolved;
    *status = LocateFileCheckingDrive(entry->fileReference, &resolved, &changed, false);
    if (*status == noErr) entry->spec = resolved;
  }
  if (!HasName(*entry)) return nullptr;
  if (path == nullptr) return entry->spec.name;
  std::memcpy(path, entry->spec.name, size_t(entry->spec.name[0]) + 1);
  return path;
}

void AddRecentFile(int16_t list, const FileSpec* spec, Handle fileReference) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr || !EnsureEntries(recent)) return;
  const int32_t count = EntryCount(recent);
  // When no entry matches, the last slot is reused: an empty one, or the oldest file once the list
  // is full.
  int32_t slot = count - 1;
  for (int32_t i = 0; i < count; ++i) {
    OSErr status = noErr;
    // Asking for the path fills in the spec that the comparison below needs; empty and
    // unresolvable slots are passed over.
    if (GetRecentEntryPath(Entries(recent) + i, &status, nullptr, false) == nullptr) continue;
    if (SameFileSpec(&Entries(recent)[i].spec, spec, true)) {
      slot = i;
      break;
    }
  }
  RecentEntry* entry = Entries(recent) + slot;
  // The spec is compared again because `slot` may be the fallback, holding another file. Zeroing
  // the field keeps ClearEntry from disposing the record being reused.
  if (fileReference == 0 && entry->fileReference != 0 && SameFileSpec(&entry->spec, spec, true)) {
    fileReference = entry->fileReference;
    entry->fileReference = 0;
  }
  // This comes before ClearEntry, so a failure leaves the old entry in place.
  if (fileReference == 0 && OpenFileWithShortPathRetry(spec, &fileReference) != noErr) return;
  ClearEntry(entry);
  entry->fileReference = fileReference;
  entry->spec = *spec;
  MoveToFront(recent, slot);
}

void RemoveRecentEntry(int16_t list, int32_t index) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr || index < 0 || index >= EntryCount(recent)) return;
  RecentEntry* entries = Entries(recent);
  ClearEntry(entries + index);
  const int32_t last = EntryCount(recent) - 1;
  std::memmove(entries + index, entries + index + 1, size_t(last - index) * sizeof(RecentEntry));
  // The last slot's handle now belongs to the slot before it, so the leftover is zeroed and not
  // disposed.
  std::memset(entries + last, 0, sizeof(RecentEntry));
}

int32_t ResolveRecentEntries(int16_t list, bool display) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr) return 0;
  const uint32_t began = TbTicks();
  int32_t index = 0;
  while (index < EntryCount(recent)) {
    RecentEntry* entry = Entries(recent) + index;
    // Adding at the front and closing gaps on removal keep used entries together, so the first
    // empty slot ends the list.
    if (!HasName(*entry) && entry->fileReference == 0) break;
    // Only unresolved entries at or past the earlier count obey the time limit. With `resolved` 8,
    // entry 7 is still resolved after 30 ticks, while entry 10 waits. The unsigned difference
    // stays right when the counter wraps.
    if (!HasName(*entry) && index >= recent->resolved && TbTicks() - began >= kResolveTicks) break;
    OSErr status = noErr;
    if (GetRecentEntryPath(entry, &status, nullptr, display) == nullptr) {
      // The next entry has moved into this slot, so the index stays.
      RemoveRecentEntry(list, index);
      continue;
    }
    ++index;
  }
  recent->resolved = uint16_t(index);
  return index;
}

// Entry 2 of the audio list gets 6100 + 4 + 2 = 6106.
uint32_t RecentEntryCommandId(int16_t list, int32_t index) {
  const RecentList* recent = GetRecentList(list);
  return recent == nullptr ? 0 : recent->baseId + kMenuCommandOffset + uint32_t(index);
}

bool RecentMenuCommand(int16_t list, int16_t item) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr) return false;
  if (item == kRecentItemListCommand) {
    // The File menu's items whose submenus show the lists, by list kind.
    constexpr int16_t kFileItemOfList[kRecentListCount] = {2, 12, 0, 0, 16};
    // A 0 in the table means that the kind has no File menu item to run.
    if (kFileItemOfList[list] != 0) gProgram.DoFileMenuCommand(kFileItemOfList[list]);
    return false;
  }
  if (item == kRecentItemClear) {
    if (AskUser(kClearRecentAlert) != kClearYes) return false;
    ForgetRecentFiles(list);
    return false;
  }
  if (item < kRecentItemFirstEntry) return false;
  const int32_t index = item - kRecentItemFirstEntry;
  RecentEntry* entry = GetRecentEntry(list, index);
  if (entry == nullptr) return false;
  OSErr status = noErr;
  NativeFile probe = kNoNativeFile;
  // The name may be cached, so a trial open tells whether the file is still there.
  if (GetRecentEntryPath(entry, &status, nullptr, false) == nullptr ||
      OpenFileSpec(&entry->spec, kOpenRead, &probe) != noErr) {
    RemoveRecentEntry(list, index);
    gBeepPending = 1;
    return false;
  }
  CloseFile(probe);
  // The copy stays good even if the list's entries shift while the file is being opened.
  const FileSpec spec = entry->spec;
  gProgram.OpenOrDeferFile(&spec, 0, 0);
  return true;
}

void SaveRecentFiles(int16_t list) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr) return;
  // Runs over the capacity, not the block, so a list that was never made or was cleared also
  // removes its old records.
  for (uint32_t i = 0; i < recent->capacity; ++i) {
    const auto id = int16_t(recent->baseId + i);
    RecentEntry* entry = GetRecentEntry(list, int32_t(i));
    if (entry == nullptr || entry->fileReference == 0) {
      RemoveBmidRecord(id, false);
      continue;
    }
    const Handle reference = entry->fileReference;
    SaveBmidRecord(id, TbHandleDeref(reference), TbHandleSize(reference), nullptr, false);
    // The references are gone after this, so a second save would remove the records just written.
    TbHandleDispose(reference);
    entry->fileReference = 0;
  }
  FlushPreferencesResources();
}

void LoadRecentFiles(int16_t list) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr) return;
  bool dropped = false;
  // Each add goes to the front, so the records are read last to first: C, B, A end up as A, B, C.
  for (int32_t i = int32_t(recent->capacity) - 1; i >= 0; --i) {
    const auto id = int16_t(recent->baseId + uint32_t(i));
    const Handle reference = LoadBmidRecord(id);
    if (reference == 0) continue;
    FileSpec spec;
    bool changed = false;
    if (LocateFileCheckingDrive(reference, &spec, &changed, false) != noErr) {
      TbHandleDispose(reference);
      RemoveBmidRecord(id, false);
      dropped = true;
      continue;
    }
    AddRecentFile(list, &spec, reference);
  }
  if (dropped) FlushPreferencesResources();
}

void ForgetRecentFiles(int16_t list) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr || recent->entries == 0) return;
  // The alias records are blocks of their own and must go before the block that holds their
  // handles. Saved records stay until the next SaveRecentFiles.
  for (int32_t i = 0; i < EntryCount(recent); ++i) ClearEntry(Entries(recent) + i);
  TbHandleDispose(recent->entries);
  recent->entries = 0;
  recent->resolved = 0;
}
