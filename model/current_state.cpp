// The current section and track, the section that plays, and the accessors
// that select them.
#include "model/current_state.h"

#include "model/document_header.h"
#include "platform/memory.h"

// Holds which section and track are current and turns handles and indexes into addresses inside
// the section block. The track's address is derived from the section's own currentTrackIndex, so
// each section remembers its track. Selecting a section does not touch gCurrentTrack; it keeps its
// old address until RefreshCurrentTrack runs, directly or through RelockCurrentSection or a track
// selection.
Handle* gSectionHandles = nullptr;
int32_t gCurrentSectionIndex = 0;
Handle gCurrentSectionHandle = 0;
Section* gCurrentSection = nullptr;
int32_t gCurrentSubsectionRef = -1;
Track* gCurrentTrack = &gDummyTrack;
int32_t gCurrentTrackNumber = 0;
uint8_t gWalkAbort = 0;
Track gDummyTrack = {};
uint8_t gTrackNumberMap[256] = {};
uint8_t gPlaying = 0;
Handle gPlaySectionHandle = 0;
std::atomic<Section*> gPlayChainStart{nullptr};

int32_t SectionSlotCount() { return gSectionHandles ? gDocHeader.sectionSlotCount : 0; }

void SetCurrentSection(Handle section) {
  gCurrentSectionHandle = section;
  gCurrentSection = section ? static_cast<Section*>(TbHandleDeref(section)) : nullptr;
  // Handle and address are either both set or both empty.
  if (gCurrentSection == nullptr) gCurrentSectionHandle = 0;
}

void SelectSectionByIndex(int32_t index) {
  gCurrentSectionIndex = index;
  // An index out of range or an empty slot leaves no current section, though gCurrentSectionIndex
  // still keeps the number.
  Handle h = (index >= 0 && index < SectionSlotCount()) ? gSectionHandles[index] : 0;
  SetCurrentSection(h);
  gCurrentSubsectionRef = -1;
}

void RelockCurrentSection() {
  if (gCurrentSectionHandle) {
    // The move can change the address, so it comes before the lock that supplies the new one.
    TbHandleMoveHigh(gCurrentSectionHandle);
    gCurrentSection = static_cast<Section*>(TbHandleLock(gCurrentSectionHandle));
  } else {
    gCurrentSection = nullptr;
  }
  RefreshCurrentTrack();
}

// Steps from the first record by each record's size, never past the block:
// a record whose size would leave the block ends the search with null.
Track* GetTrackByIndex(int32_t n) {
  if (gCurrentSection == nullptr || n < 0 || n >= gCurrentSection->trackCount) return nullptr;
  const int32_t blockSize = TbHandleSize(gCurrentSectionHandle);
  int32_t offset = kSectionHeaderSize;
  for (int32_t i = 0;; ++i) {
    // The whole fixed part of the record must fit before any of its fields is read.
    if (offset + kTrackRecordSize > blockSize) return nullptr;
    Track* t = reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(gCurrentSection) + offset);
    if (i == n) return t;
    // A size of 0 would otherwise yield the same record for every later index.
    if (t->recordSize < kTrackRecordSize) return nullptr;
    offset += t->recordSize;
  }
}

Track* GetTrackByNumber(int32_t number) {
  if (number < 0 || number > kMaxTrackNumber || gTrackNumberMap[number] == kTrackNumberUnused) return nullptr;
  return GetTrackByIndex(gTrackNumberMap[number]);
}

int32_t GetCurrentTrackIndex() { return gCurrentSection ? gCurrentSection->currentTrackIndex : 0; }

bool HasCurrentTrack() {
  return gCurrentSection != nullptr && gCurrentSection->currentTrackIndex < gCurrentSection->trackCount;
}

void RefreshCurrentTrack() {
  Track* t = HasCurrentTrack() ? GetTrackByIndex(gCurrentSection->currentTrackIndex) : nullptr;
  gCurrentTrack = t ? t : &gDummyTrack;
}

void SetCurrentTrackIndex(int32_t n) {
  if (gCurrentSection) gCurrentSection->currentTrackIndex = uint16_t(n);
  RefreshCurrentTrack();
}

void SelectTrackNumber(int32_t n) {
  if (n < 0 || n >= 256) return;
  gCurrentTrackNumber = n;
  // An unused number stores 32 as the index; in a section of at most 32 tracks that makes
  // gDummyTrack current.
  SetCurrentTrackIndex(gTrackNumberMap[n]);
}

void SetPlaySection(Handle section) {
  if (section == 0) {
    // Stops at the first filled slot; if all are empty, the handle stays 0 and the chain start
    // becomes null.
    for (int32_t i = 0; i < SectionSlotCount() && section == 0; ++i) section = gSectionHandles[i];
  }
  gPlaySectionHandle = section;
  gPlayChainStart.store(section ? static_cast<Section*>(TbHandleDeref(section)) : nullptr);
}
