// The live track slots and the walk over the lanes in use. The slots stay in
// one relocatable block; a walk locks it, so the addresses it hands out hold
// while a callback allocates, and leaves it locked or not as it found it.
#include "ui/editor_slot_state.h"

#include <algorithm>

#include "docs/window_layout.h"
#include "model/current_state.h"
#include "platform/memory.h"

int16_t gEditorTrackSlotCount = 0;
int16_t gCurrentEditorTrackSlot = 0;
uint32_t gTrackRowMask = 0;
uint32_t gSelectedOutputMask = 0;
HWND gEditorLaneWindows[kEditorTrackSlotCount] = {};

EditorTrackSlot* LockEditorTrackSlots(uint8_t* state) {
  if (gEditorTrackSlots == 0) gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
  if (gEditorTrackSlots == 0 || TbHandleSize(gEditorTrackSlots) < kEditorTrackSlotsSize) return nullptr;
  *state = TbHandleStateGet(gEditorTrackSlots);
  return static_cast<EditorTrackSlot*>(TbHandleLock(gEditorTrackSlots));
}

void RestoreEditorTrackSlots(uint8_t state) {
  if (gEditorTrackSlots != 0) TbHandleStateSet(gEditorTrackSlots, state);
}

void ForEachEditorTrack(EditorTrackWalk fn, EditorTrackSlot** out) {
  gWalkAbort = 0;
  uint8_t state = 0;
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  if (slots == nullptr) return;
  const int16_t savedLane = gCurrentEditorTrackSlot;
  const int32_t savedNumber = gCurrentTrackNumber;
  const int32_t savedIndex = GetCurrentTrackIndex();
  const int16_t count = std::clamp<int16_t>(gEditorTrackSlotCount, 0, kEditorTrackSlotCount);
  for (int16_t lane = 0; lane < count && gWalkAbort == 0; ++lane) {
    if (out != nullptr) *out = &slots[lane];
    gCurrentEditorTrackSlot = lane;
    fn(out);
  }
  gCurrentEditorTrackSlot = savedLane;
  gCurrentTrackNumber = savedNumber;
  SetCurrentTrackIndex(savedIndex);
  RestoreEditorTrackSlots(state);
}
