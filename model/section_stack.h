// The stack that saves and restores the current section and track around
// nested work. Entries keep the handle and the indexes, never addresses: a
// pop re-takes gCurrentSection from the handle and gCurrentTrack from the
// index, so a block resized or moved in between is followed correctly.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct SectionStackEntry {
  Handle section;
  int16_t slotIndex;
  int16_t subsectionRef;
  uint16_t trackIndex;  // 0 when there was no section
};

constexpr int32_t kSectionStackDepth = 16;
extern SectionStackEntry gSectionStack[kSectionStackDepth];
extern int32_t gSectionStackTop;  // index of the next free entry

// A push beyond the depth is refused (the state is not saved) but counted,
// so the pop that matches it restores nothing and the pairs stay balanced.
void PushCurrentSection();
void PopCurrentSection();
void DropCurrentSection();
int32_t SectionStackDepthInUse();  // entries saved plus refused pushes
