// The track number map: number -> track index in the current section.
#include "model/track_numbers.h"

#include "model/current_state.h"
#include "model/iterators.h"
#include "model/section_lifecycle.h"
#include "model/track_records.h"

uint8_t gDuplicateTrackNumber = 0;

void RegisterTrackNumber(void*) {
  if (UndoHoldsSongData()) return;
  const int32_t index = GetCurrentTrackIndex();
  if (index >= 32 || !HasCurrentTrack()) return;
  const uint8_t number = gCurrentTrack->number;
  // Numbers above 31 (255: not yet numbered) have no map entry: they are
  // renumbered like duplicates.
  if (number <= kMaxTrackNumber && gTrackNumberMap[number] == kTrackNumberUnused) {
    gTrackNumberMap[number] = uint8_t(index);
  } else if (number > kMaxTrackNumber || gTrackNumberMap[number] != index) {
    gDuplicateTrackNumber = 1;
    gCurrentTrack->number = kUnnumberedTrack;
  }
}

namespace {
void RegisterAndCountSolo(void*) {
  RegisterTrackNumber(nullptr);
  if (gCurrentTrack->playFlags & kTrackSolo) ++gCurrentSection->soloCount;
}

void NumberUnnumbered(void*) {
  if (gCurrentTrack->number != kUnnumberedTrack) return;
  if (FindFreeTrackNumber() != 1) return;
  gCurrentTrack->number = uint8_t(gCurrentTrackNumber);
  RegisterTrackNumber(nullptr);
}

struct UnusedSearch {
  int32_t found = -1;
};

void FindUnusedNumber(void* data) {
  if (!HasCurrentTrack()) return;
  const uint8_t flags = gCurrentTrack->playFlags;
  gCurrentTrack->playFlags = 0;
  const bool unused = IsTrackUnused(true, true);
  gCurrentTrack->playFlags = flags;
  if (unused) {
    static_cast<UnusedSearch*>(data)->found = gCurrentTrackNumber;
    gWalkAbort = 1;
  }
}
}  // namespace

void RebuildTrackNumberMap() {
  if (UndoHoldsSongData() || gCurrentSection == nullptr) return;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
  gCurrentSection->soloCount = 0;
  gWalkAbort = 0;
  ForEachTrack(RegisterAndCountSolo, nullptr);
  if (gDuplicateTrackNumber) {
    gDuplicateTrackNumber = 0;
    gWalkAbort = 0;
    ForEachTrack(NumberUnnumbered, nullptr);
  }
}

uint8_t FindFreeTrackNumber() {
  const int32_t count = gCurrentSection ? gCurrentSection->trackCount : 0;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) {
    if (gTrackNumberMap[n] >= count) {
      gCurrentTrackNumber = n;
      return 1;
    }
  }
  UnusedSearch search;
  ForEachTrackNumber(FindUnusedNumber, &search);
  if (search.found >= 0) SelectTrackNumber(search.found);
  gWalkAbort = 0;
  return 0;
}
