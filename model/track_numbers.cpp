// The track number map: number -> track index in the current section.
#include "model/track_numbers.h"

#include "model/current_state.h"
#include "model/iterators.h"
#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/track_records.h"

uint8_t gDuplicateTrackNumber = 0;

// The first track to claim a number keeps it. If tracks 0 and 3 both carry 5, entry 5 holds 0, and
// track 3 is set to 255 with the duplicate flag raised. Registering the same track again changes
// nothing.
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
  // Any result but 1 must end the step before gCurrentTrack is written, because the search may
  // have made another track current.
  if (FindFreeTrackNumber() != 1) return;
  gCurrentTrack->number = uint8_t(gCurrentTrackNumber);
  // Fills the map entry at once, so the next unnumbered track is given a different number.
  RegisterTrackNumber(nullptr);
}

struct UnusedSearch {
  int32_t found = -1;
};

void FindUnusedNumber(void* data) {
  if (!HasCurrentTrack()) return;
  const uint8_t flags = gCurrentTrack->playFlags;
  // The flags are cleared only for the test, so that they cannot influence its answer, and are put
  // back whatever it returns.
  gCurrentTrack->playFlags = 0;
  const bool unused = IsTrackUnused(true, true);
  gCurrentTrack->playFlags = flags;
  if (unused) {
    static_cast<UnusedSearch*>(data)->found = gCurrentTrackNumber;
    gWalkAbort = 1;
  }
}
}  // namespace

// Works in two passes: every valid number is claimed first, and only then do the tracks left at
// 255 get free ones. Numbering during the first pass could hand out a number that a later track
// already carries.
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

namespace {

// The first number 0..31 that no track of the section has, or -1.
int32_t FirstFreeNumber() {
  // An entry at or above the track count names no track, so stale indexes count as free like the
  // unused mark 32. With 5 tracks, entry 4 is taken and entry 5 is free.
  const int32_t count = gCurrentSection ? gCurrentSection->trackCount : 0;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n)
    if (gTrackNumberMap[n] >= count) return n;
  return -1;
}

// The number of the first track that holds nothing, or -1.
int32_t FirstUnusedTrackNumber() {
  UnusedSearch search;
  ForEachTrackNumber(FindUnusedNumber, &search);
  gWalkAbort = 0;
  return search.found;
}

}  // namespace

uint8_t FindFreeTrackNumber() {
  if (const int32_t free = FirstFreeNumber(); free >= 0) {
    gCurrentTrackNumber = free;
    return 1;
  }
  if (const int32_t found = FirstUnusedTrackNumber(); found >= 0) SelectTrackNumber(found);
  return 0;
}

bool SectionHasRoomForTrack() {
  const int32_t count = gCurrentSection ? gCurrentSection->trackCount : 0;
  // The slower walk for an empty track runs only when the section is full or no number is free.
  return (count < kMaxTracksPerSection && FirstFreeNumber() >= 0) || FirstUnusedTrackNumber() >= 0;
}
