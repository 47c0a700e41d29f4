// Resizing section blocks and track records. The MIDI clock thread walks the
// play chain through raw pointers, so a section block in play only moves
// while this thread holds the engine lock, and the chain links that pointed
// at it are repaired before the lock is released. It never moves without
// the lock: when the bounded spin fails the transport is reset and the
// resize waits on until the lock is free.
#include "model/section_blocks.h"

#include <cstring>
#include <initializer_list>

#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/midi_hooks.h"
#include "model/section_lifecycle.h"
#include "platform/memory.h"

OSErr HandleInsertBytes(Handle block, int32_t offset, int32_t count, bool quiet) {
  const int32_t oldSize = TbHandleSize(block);
  if (offset < 0 || offset > oldSize || count < 0) return kErrParam;
  const OSErr status = SetHandleSizeChecked(block, oldSize + count);
  if (status != noErr) {
    if (!quiet) ReportError(status);
    return status;
  }
  auto* p = static_cast<uint8_t*>(TbHandleDeref(block));
  std::memmove(p + offset + count, p + offset, size_t(oldSize - offset));
  return noErr;
}

void HandleDeleteBytes(Handle block, int32_t offset, int32_t count) {
  const int32_t size = TbHandleSize(block);
  if (offset < 0 || count <= 0 || offset + count > size) return;
  auto* p = static_cast<uint8_t*>(TbHandleDeref(block));
  std::memmove(p + offset, p + offset + count, size_t(size - offset - count));
  TbHandleResize(block, size - count);
}

void HandleShrinkBy(Handle block, int32_t count) {
  const int32_t size = TbHandleSize(block);
  if (count > 0 && count <= size) TbHandleResize(block, size - count);
}

bool IsSectionInPlay() {
  if (!gPlaying || gCurrentSection == nullptr) return false;
  if (gPlayChainStart.load() == gCurrentSection) return true;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr) break;
    if (track->stateFlags & kTrackStateLoopPlays) return true;
  }
  return false;
}

namespace {

// The chain links (next section, next running subsection) that point at a
// block, remembered by owner and field so that a link held by the moving
// block itself is found again at its new address. The chain is walked
// through both links; a damaged chain cannot make the walk run away.
constexpr int32_t kMaxChainLinks = 64;
constexpr int32_t kMaxChainNodes = 256;

struct ChainLink {
  Section* owner;
  bool subsection;
};
struct ChainLinks {
  ChainLink links[kMaxChainLinks];
  int32_t count = 0;
};

uint8_t (&LinkSlot(Section* owner, bool subsection))[8] {
  return subsection ? owner->subsectionPlayNext : owner->playChainNext;
}

void DetachChainLinksTo(Section* start, Section* target, ChainLinks* found) {
  Section* pending[kMaxChainNodes];
  int32_t pendingCount = 0;
  if (start) pending[pendingCount++] = start;
  // The moving block's own links may point at itself.
  if (start != target && target) pending[pendingCount++] = target;
  for (int32_t visited = 0; pendingCount > 0 && visited < kMaxChainNodes; ++visited) {
    Section* s = pending[--pendingCount];
    for (bool subsection : {false, true}) {
      auto* next = static_cast<Section*>(LoadRunTimePointer(LinkSlot(s, subsection)));
      if (next == nullptr) continue;
      if (next == target) {
        if (found->count < kMaxChainLinks) found->links[found->count++] = {s, subsection};
        StoreRunTimePointer(LinkSlot(s, subsection), nullptr);
      } else if (pendingCount < kMaxChainNodes) {
        pending[pendingCount++] = next;
      }
    }
  }
}

void RepairChainLinks(const ChainLinks& found, Section* oldAddress, Section* newAddress) {
  for (int32_t i = 0; i < found.count; ++i) {
    Section* owner = found.links[i].owner == oldAddress ? newAddress : found.links[i].owner;
    StoreRunTimePointer(LinkSlot(owner, found.links[i].subsection), newAddress);
  }
}

}  // namespace

OSErr ResizeCurrentSection(int32_t size, int32_t mode) {
  const Handle h = gCurrentSectionHandle;
  if (h == 0) return kErrNilHandle;
  const bool inPlay = mode == kResizeInPlayMode && IsSectionInPlay();
  if (size == TbHandleSize(h)) {
    gCurrentSection = static_cast<Section*>(TbHandleLock(h));
    RefreshCurrentTrack();
    return noErr;
  }
  const bool detach = (h == gPlaySectionHandle && gCurrentSection->playbackState == 1) ||
                      (inPlay && !gDocumentReading);
  ChainLinks links;
  Section* const oldAddress = gCurrentSection;
  if (detach) {
    if (AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kEngineLockResizeSpins) != 0) {
      gPlayEngine.ResetTransportState();
      AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
    }
    Section* start = gPlayChainStart.exchange(nullptr);
    DetachChainLinksTo(start, gCurrentSection, &links);
  }

  TbHandleUnlock(h);
  const OSErr status = SetHandleSizeChecked(h, size);
  gCurrentSection = static_cast<Section*>(TbHandleLock(h));
  RefreshCurrentTrack();

  if (detach) {
    RepairChainLinks(links, oldAddress, gCurrentSection);
    if (gPlaySectionHandle == 0) SetPlaySection(0);
    gPlayChainStart.store(gPlaySectionHandle ? static_cast<Section*>(TbHandleDeref(gPlaySectionHandle))
                                             : nullptr);
    ReleaseSpinLock(&gEngineLock);
  } else if (!gDocumentReading && !gPlaying && !UndoHoldsSongData()) {
    SetPlaySection(0);
  }
  if (status != noErr) ReportError(status);
  return status;
}

void ResizeCurrentTrack(int32_t size) {
  Track* track = gCurrentTrack;
  if (track == &gDummyTrack || gCurrentSection == nullptr) return;
  const int32_t d = size - track->recordSize;
  if (d == 0) return;
  const int32_t mode = (IsSectionInPlay() && !UndoHoldsSongData()) ? kResizeInPlayMode : 0;
  const int32_t blockSize = TbHandleSize(gCurrentSectionHandle);
  const int32_t recordOffset = int32_t(reinterpret_cast<uint8_t*>(track) -
                                       reinterpret_cast<uint8_t*>(gCurrentSection));
  const int32_t recordEnd = recordOffset + track->recordSize;
  if (recordEnd > blockSize) return;
  auto* base = reinterpret_cast<uint8_t*>(gCurrentSection);
  if (d < 0) {
    std::memmove(base + recordEnd + d, base + recordEnd, size_t(blockSize - recordEnd));
    if (ResizeCurrentSection(blockSize + d, mode) != noErr) {
      // The block stays larger than needed; the bytes that were moved down
      // are still consistent, so record the smaller size all the same.
      gWalkAbort = 1;
    }
  } else {
    if (ResizeCurrentSection(blockSize + d, mode) != noErr) {
      gWalkAbort = 1;
      return;
    }
    base = reinterpret_cast<uint8_t*>(gCurrentSection);
    std::memmove(base + recordEnd + d, base + recordEnd, size_t(blockSize - recordEnd));
    std::memset(base + recordEnd, 0, size_t(d));
  }
  Track* moved = reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(gCurrentSection) + recordOffset);
  if (size != 0) moved->recordSize = int16_t(moved->recordSize + d);
  RefreshCurrentTrack();
}
