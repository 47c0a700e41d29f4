// The section stack: saves and restores the current section and track.
#include "model/section_stack.h"

#include "model/current_state.h"

// Saves the current section and track in a fixed array so nested work can switch sections and
// return. Each push needs one pop or drop. Refused pushes are the innermost ones, so pops and
// drops use up their count before touching a saved entry.
SectionStackEntry gSectionStack[kSectionStackDepth];
int32_t gSectionStackTop = 0;

namespace {
int32_t gRefusedPushes = 0;  // pushes beyond the depth, matched by pops
}

void PushCurrentSection() {
  if (gSectionStackTop >= kSectionStackDepth) {
    ++gRefusedPushes;
    return;
  }
  SectionStackEntry& e = gSectionStack[gSectionStackTop++];
  e.section = gCurrentSectionHandle;
  e.slotIndex = int16_t(gCurrentSectionIndex);
  e.subsectionRef = int16_t(gCurrentSubsectionRef);
  e.trackIndex = uint16_t(GetCurrentTrackIndex());
}

void PopCurrentSection() {
  if (gRefusedPushes > 0) {
    --gRefusedPushes;
    return;
  }
  if (gSectionStackTop <= 0) return;
  const SectionStackEntry& e = gSectionStack[--gSectionStackTop];
  gCurrentSubsectionRef = e.subsectionRef;
  gCurrentSectionIndex = e.slotIndex;
  SetCurrentSection(e.section);
  // Written into the section first, because RefreshCurrentTrack takes the track from this index.
  if (gCurrentSection) gCurrentSection->currentTrackIndex = e.trackIndex;
  RefreshCurrentTrack();
}

// Ends a push without restoring it, leaving the present section current.
void DropCurrentSection() {
  if (gRefusedPushes > 0) {
    --gRefusedPushes;
  } else if (gSectionStackTop > 0) {
    --gSectionStackTop;
  }
}

int32_t SectionStackDepthInUse() { return gSectionStackTop + gRefusedPushes; }
