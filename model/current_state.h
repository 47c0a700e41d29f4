// The current section and current track that model and edit operations act
// on, the section that plays, and the accessors that select them. The
// current ones are of the user-interface thread only.
// gCurrentSection and gCurrentTrack are addresses inside the locked current
// section block: any resize or move of that block must be followed by
// RelockCurrentSection (or RefreshCurrentTrack after a resize that already
// re-took gCurrentSection). gCurrentTrack is gDummyTrack whenever the section
// has no track at its current index, so reads and writes of the current
// track never touch memory outside a section.
#pragma once
#include <atomic>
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
// The track of number 0..31 in the current section; null for a number
// outside that range or without a track.
Track* GetTrackByNumber(int32_t number);
int32_t GetCurrentTrackIndex();
bool HasCurrentTrack();
void RefreshCurrentTrack();
void SetCurrentTrackIndex(int32_t n);
void SelectTrackNumber(int32_t n);

// What playback shares with the song model: whether the song plays, the
// section that plays and the first block of the chain that the MIDI clock
// thread walks through raw pointers. The song's section blocks own the
// chain: when one moves or is freed, the model repairs the links and the
// start. The chain start is only changed under the engine lock while the
// clock may read it.
extern uint8_t gPlaying;                       // set while playback runs
extern Handle gPlaySectionHandle;              // the section that plays, 0 none
extern std::atomic<Section*> gPlayChainStart;  // its block, null: empty chain

// Makes the section (or the first section of the song when 0) the section
// that plays and remembers its block.
void SetPlaySection(Handle section);
