// The current section and current track that model and edit operations act
// on, and the accessors that select them. User-interface thread only.
// gCurrentSection and gCurrentTrack are addresses inside the locked current
// section block: any resize or move of that block must be followed by
// RelockCurrentSection (or RefreshCurrentTrack after a resize that already
// re-took gCurrentSection). gCurrentTrack is gDummyTrack whenever the section
// has no track at its current index, so reads and writes of the current
// track never touch memory outside a section.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

// The song: a pointer block of section handles, one per slot (a slot may be
// 0); its length is the section-slot count of the document header.
extern Handle* gSectionHandles;
int32_t SectionSlotCount();

extern int32_t gCurrentSectionIndex;
extern Handle gCurrentSectionHandle;
extern Section* gCurrentSection;
extern int32_t gCurrentSubsectionRef;  // -1 (or >= 64): reached through its slot
extern Track* gCurrentTrack;
extern int32_t gCurrentTrackNumber;
extern uint8_t gWalkAbort;  // set by a callback to end the walk in progress

// Stands in as the current track when there is none; template of a fresh track.
extern Track gDummyTrack;
// Track index of each track number 0..31 in the current section, 32 unused.
extern uint8_t gTrackNumberMap[256];
constexpr uint8_t kTrackNumberUnused = 32;

void SetCurrentSection(Handle section);
void SelectSectionByIndex(int32_t index);
void RelockCurrentSection();
Track* GetTrackByIndex(int32_t n);
int32_t GetCurrentTrackIndex();
bool HasCurrentTrack();
void RefreshCurrentTrack();
void SetCurrentTrackIndex(int32_t n);
void SelectTrackNumber(int32_t n);
