// The ring of undo records. The store is one pointer block (it never
// moves); records sit unaligned after the 12-byte header, so a field of a
// record is only ever read and written by value, never through its address.
#include "model/undo_store.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "core/win32_helpers.h"
#include "model/audiofiles_hooks.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/program_name_lists.h"
#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"

UndoStoreHeader* gUndoStore = nullptr;
int32_t gUndoLevels = kDefaultUndoLevels;

namespace {

constexpr int32_t kMaxReferenceDepth = 8;
constexpr auto kTailPassedHead = PStringLiteral("Undo Tail tried to pass undo head!");

int32_t SlotCount() { return gUndoLevels + 1; }
int32_t NextSlot(int32_t slot) { return (slot + 1) % SlotCount(); }

UndoRecord* Records() {
  return reinterpret_cast<UndoRecord*>(reinterpret_cast<uint8_t*>(gUndoStore) + sizeof(UndoStoreHeader));
}

// Calls fn with every record in use, oldest first, until it answers true;
// the answer of the walk.
template <typename Fn>
bool AnyRecordInUse(Fn fn) {
  if (gUndoStore == nullptr) return false;
  for (int32_t slot = gUndoStore->tail; slot != gUndoStore->head; slot = NextSlot(slot)) {
    if (fn(Records() + slot)) return true;
  }
  return false;
}

// Whether the block is the target or holds it through its tracks'
// subsection references (bounded, so a reference cycle cannot run away).
bool BlockHolds(Handle block, Handle target, int32_t depth) {
  if (block == 0) return false;
  if (block == target) return true;
  if (depth >= kMaxReferenceDepth) return false;
  for (int32_t offset : TrackRecordOffsets(block)) {
    // The references are read first: the walk below dereferences other blocks.
    Track* t = TrackRecordAtOffset(block, offset);
    const int32_t room = (t->recordSize - kTrackRecordSize) / kSubsectionRefSize;
    std::vector<Handle> referred;
    for (int32_t r = 0; r < std::min<int32_t>(t->subsectionRefCount, room); ++r) {
      referred.push_back(TrackSubsectionRef(t, r)->section);
    }
    for (Handle h : referred) {
      if (BlockHolds(h, target, depth + 1)) return true;
    }
  }
  return false;
}

// A record without a snapshot section gets an empty one-track section and
// kind -1 (the memory alert shows when it cannot be had).
void GiveSnapshotSection(UndoRecord* record) {
  if (record == nullptr || record->snapshotSection != 0) return;
  record->kind = kUndoKindNone;
  Handle section = 0;
  if (NewOneTrackSectionBlock(&section) != noErr) {
    ReportOutOfMemory(gAllocStatus);
    return;
  }
  auto* s = static_cast<Section*>(TbHandleDeref(section));
  s->trackCount = 1;
  SectionFirstTrack(s)->recordSize = kTrackRecordSize;
  SetSectionPositionWord(section, kEmptySnapshotPosition);
  record->snapshotSection = section;
}

Handle ArrayEntry(Handle array, int32_t i) {
  return LoadField<Handle>(TbHandleDeref(array), size_t(i) * sizeof(Handle));
}
int32_t ArrayCount(Handle array) { return array ? TbHandleSize(array) / int32_t(sizeof(Handle)) : 0; }

}  // namespace

UndoRecord* UndoSlot(int32_t slot) {
  if (gUndoStore == nullptr || slot < 0 || slot > gUndoLevels) return nullptr;
  return Records() + slot;
}

OSErr AllocUndoStore(int32_t levels) {
  if (levels < 0) return kErrParam;
  if (gUndoStore != nullptr) {
    if (levels == gUndoLevels) return noErr;
    DropUndoRecords(1, true);
    // A slot outside the ring may still own the snapshot section that was
    // prepared for it.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(Records() + slot);
    TbPointerDispose(gUndoStore);
    gUndoStore = nullptr;
  }
  for (int32_t attempt : {levels, 1}) {
    gUndoLevels = attempt;
    const int32_t bytes = int32_t(sizeof(UndoStoreHeader)) + (attempt + 1) * int32_t(sizeof(UndoRecord));
    gUndoStore = static_cast<UndoStoreHeader*>(TbPointerNewZeroed(bytes));
    if (gUndoStore == nullptr) continue;
    for (int32_t slot = 0; slot <= attempt; ++slot) Records()[slot].kind = kUndoKindNone;
    return noErr;
  }
  ReportFatalMemoryError(kUndoStoreFatalCode);
  return kErrMemFull;
}

UndoRecord* GetCurrentUndoRecord() {
  if (gUndoStore == nullptr) return nullptr;
  const int32_t current = gUndoStore->current;
  return UndoSlot(current == 0 ? gUndoLevels : current - 1);
}

void FreeUndoRecord(UndoRecord* record) {
  if (record == nullptr) return;
  const uint8_t hold = gWindowRefreshHold;
  gWindowRefreshHold |= kRefreshHoldBit;
  if (record->sectionArray != 0) {
    const Handle array = record->sectionArray;
    for (int32_t i = 0; i < ArrayCount(array); ++i) {
      Handle section = ArrayEntry(array, i);
      FreeSectionBlock(&section);
    }
    TbHandleDispose(array);
    record->sectionArray = 0;
  }
  Handle h = record->programNames;
  FreeProgramNameList(&h, true);
  record->programNames = 0;
  h = record->outputs;
  FreeOutputsSnapshot(&h);
  record->outputs = 0;
  h = record->snapshotSection;
  FreeSectionBlock(&h);
  record->snapshotSection = 0;
  Handle info = record->clipboardInfo;
  Handle data = record->clipboardData;
  ReleaseClipboardSnapshot(&info, &data);
  record->clipboardInfo = 0;
  record->clipboardData = 0;
  for (Handle owned : {record->pluginPlacements, record->pluginState}) DisposeHandleAndClear(&owned);
  record->pluginPlacements = 0;
  record->pluginState = 0;
  record->kind = kUndoKindNone;
  gWindowRefreshHold = hold;
}

void DropUndoRecords(int32_t mode, bool refresh) {
  if (gUndoStore == nullptr) return;
  UndoStoreHeader& store = *gUndoStore;
  if (mode == 0) {
    if (store.tail == store.head) {
      DebugBreakWithText(kTailPassedHead);
    } else {
      FreeUndoRecord(Records() + store.tail);
      store.tail = NextSlot(store.tail);
    }
  } else {
    while (store.tail != store.head) DropUndoRecords(0, false);
    store.head = store.tail = store.current = 0;
  }
  if (refresh) gAudioFilesHooks.PurgeAudioFileTable();
}

UndoStoreHeader MarkUndoHistory() { return gUndoStore != nullptr ? *gUndoStore : UndoStoreHeader{}; }

void DropUndoStepsSince(const UndoStoreHeader& mark) {
  if (gUndoStore == nullptr) return;
  UndoStoreHeader& store = *gUndoStore;
  if (store.head == mark.head && store.current == mark.current && store.tail == mark.tail) return;
  if (store.tail != mark.tail) {
    DropUndoRecords(1, false);
    return;
  }
  for (int32_t slot = mark.current; slot != store.head; slot = NextSlot(slot)) FreeUndoRecord(Records() + slot);
  store.head = mark.current;
  store.current = mark.current;
}

UndoRecord* BeginUndoRecord() {
  if (gUndoStore == nullptr && AllocUndoStore(gUndoLevels) != noErr) return nullptr;
  if (gUndoStore == nullptr) return nullptr;
  UndoStoreHeader& store = *gUndoStore;
  if (store.current == store.head) {
    const int32_t next = NextSlot(store.head);
    // A full ring gives up its oldest step; with no levels the ring is a
    // single slot that is never in use, so there is nothing to give up.
    if (next == store.tail && store.head != store.tail) DropUndoRecords(0, true);
    store.head = next;
    store.current = next;
  } else {
    for (int32_t slot = store.current; slot != store.head; slot = NextSlot(slot)) FreeUndoRecord(Records() + slot);
    store.current = NextSlot(store.current);
    store.head = store.current;
  }
  UndoRecord* record = GetCurrentUndoRecord();
  GiveSnapshotSection(record);
  int16_t frame[4];
  gWindows.GetEffectsWindowFrame(frame);
  std::memcpy(reinterpret_cast<uint8_t*>(record) + offsetof(UndoRecord, effectsFrame), frame, sizeof frame);
  return record;
}

void PrepareUndoRecordSection() {
  if (gUndoStore == nullptr && AllocUndoStore(gUndoLevels) != noErr) return;
  // With an empty history the Undo record's slot is idle: it gets its
  // snapshot section when a step begins, so that no block waits in a slot
  // that nothing would free.
  if (gUndoStore->head == gUndoStore->tail) return;
  GiveSnapshotSection(GetCurrentUndoRecord());
}

UndoRecord* ClearUndoHistory() {
  if (gUndoStore != nullptr) DropUndoRecords(1, true);
  ResetUndoMenuTexts();
  UndoRecord* record = GetCurrentUndoRecord();
  if (record != nullptr) record->kind = kUndoKindNone;
  return record;
}

bool CanUndo() {
  if (gUndoStore == nullptr) return false;
  const UndoStoreHeader& store = *gUndoStore;
  return store.head != store.tail && store.current != store.tail && GetCurrentUndoRecord()->kind >= 0;
}

bool CanRedo() {
  if (gUndoStore == nullptr) return false;
  const UndoStoreHeader& store = *gUndoStore;
  return store.head != store.tail && store.current != store.head && UndoSlot(store.current)->kind >= 0;
}

bool UndoRecordsReferSection() {
  const Handle current = gCurrentSectionHandle;
  if (current == 0) return false;
  return AnyRecordInUse([current](const UndoRecord* record) {
    if (BlockHolds(record->snapshotSection, current, 0)) return true;
    const Handle array = record->sectionArray;
    for (int32_t i = 0; i < ArrayCount(array); ++i) {
      if (BlockHolds(ArrayEntry(array, i), current, 0)) return true;
    }
    return false;
  });
}

bool UndoRecordsReferClipboard() {
  const Handle current = gCurrentSectionHandle;
  if (current == 0) return false;
  if (current == gClipboardSection) return true;
  return AnyRecordInUse([current](const UndoRecord* record) { return record->clipboardData == current; });
}

void ForEachUndoSnapshotTrack(DeepWalkContext* context) {
  AnyRecordInUse([context](const UndoRecord* record) {
    const Handle array = record->sectionArray;
    const int32_t count = ArrayCount(array);
    for (int32_t i = 0; i < count + 2; ++i) {
      const Handle section = i < count ? ArrayEntry(array, i)
                                       : (i == count ? record->snapshotSection : record->clipboardData);
      if (section == 0) continue;
      SetCurrentSection(section);
      gCurrentSubsectionRef = -1;
      RefreshCurrentTrack();
      ForEachTrackAndSubsection(context);
      if (gWalkAbort) return true;
    }
    return false;
  });
}
