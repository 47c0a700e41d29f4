// The track slots a layout or a section stores, and taking them back into
// the live ones. A stored block comes from a file: its state bytes are
// bounded before they index anything, and the window ids it holds are never
// taken, since they name windows of another run.
#include <algorithm>
#include <cstring>

#include "docs/window_layout.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/selection.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/window_layout.h"

namespace {

void DestroyLaneWindows() {
  for (HWND& window : gEditorLaneWindows) {
    if (window != 0) DestroyWindow(window);
    window = 0;
  }
  gEditorTrackSlotCount = 0;
}

bool ShowsSelectedTrack(const EditorTrackSlot& lane) {
  return lane.slotKind == 0 && lane.trackNumber >= gTrackSelection.first && lane.trackNumber <= gTrackSelection.last;
}

}  // namespace

void SaveEditorSlotState() {
  uint8_t state = 0;
  EditorTrackSlot* live = LockEditorTrackSlots(&state);
  if (live == nullptr) return;
  live[kSlotStateLaneCount].savedState = uint8_t(gEditorTrackSlotCount);
  live[kSlotStateCurrentLane].savedState = uint8_t(gCurrentEditorTrackSlot);
  live[kSlotStateRowMask].savedState = uint8_t(gTrackRowMask);
  RestoreEditorTrackSlots(state);
}

Handle CopyEditorSlotsToHandle() {
  SaveEditorSlotState();
  if (gEditorTrackSlots == 0) return 0;
  Handle copy = 0;
  if (TbHandleDuplicate(gEditorTrackSlots, &copy) != noErr || copy == 0) return 0;
  auto* entries = static_cast<EditorTrackSlot*>(TbHandleDeref(copy));
  for (int32_t lane = 0; lane < kEditorTrackSlotCount; ++lane) entries[lane].storedScrollBar = 0;
  return copy;
}

void StoreEditorTracksInSection() {
  if (gCurrentSection == nullptr) return;
  const Handle copy = CopyEditorSlotsToHandle();
  if (copy == 0) return;  // short of memory: the section keeps the view it had
  Handle& block = gCurrentSection->editorTrackRows;
  if (block == 0) {
    block = copy;
    return;
  }
  // Written in place; a block read from a file may hold fewer entries.
  if (TbHandleSize(block) < kEditorTrackSlotsSize) TbHandleResize(block, kEditorTrackSlotsSize);
  if (TbHandleSize(block) >= kEditorTrackSlotsSize)
    std::memcpy(TbHandleDeref(block), TbHandleDeref(copy), size_t(kEditorTrackSlotsSize));
  TbHandleDispose(copy);
}

void ApplyEditorTrackSlots(Handle slots, bool relayout) {
  if (slots == 0 || TbHandleSize(slots) < kEditorTrackSlotsSize) return;
  uint8_t liveState = 0;
  EditorTrackSlot* live = LockEditorTrackSlots(&liveState);
  if (live == nullptr) return;
  const uint8_t storedState = TbHandleStateGet(slots);
  const auto* stored = static_cast<const EditorTrackSlot*>(TbHandleLock(slots));

  const int16_t count = std::min<int16_t>(stored[kSlotStateLaneCount].savedState, kEditorTrackSlotCount);
  const bool recount = count != gEditorTrackSlotCount;
  if (recount) DestroyLaneWindows();
  gTrackRowMask = stored[kSlotStateRowMask].savedState;
  const int16_t current = stored[kSlotStateCurrentLane].savedState;

  for (int16_t lane = 0; lane < count; ++lane) {
    if (recount) {
      // The new lane is made from its stored entry.
      live[lane] = stored[lane];
      live[lane].storedScrollBar = 0;
      gEditorLaneWindows[lane] = gEditorLanes.CreateLaneWindow(lane);
      gEditorTrackSlotCount = int16_t(lane + 1);
    }
    gEditorLanes.SelectEditorLane(lane);
    live[lane] = stored[lane];
    live[lane].storedScrollBar = 0;
    if (lane > 0 && stored[lane].laneTop < 0) live[lane].laneTop = stored[lane - 1].laneTop;
  }

  int16_t select = current;
  if (recount || current >= count || !ShowsSelectedTrack(live[current])) {
    gCurrentEditorTrackSlot = std::min<int16_t>(current, int16_t(std::max<int16_t>(count - 1, 0)));
    select = gEditorLanes.FirstSelectedEditorRow(true);
  }
  gEditorLanes.SelectEditorTrackSlot(select);
  if (gTrackRowMask == 0) SelectTrackNumber(gTrackSelection.first);
  gEditors.MarkEditorSlotsDirty();
  if (relayout) {
    gEditorLanes.LayoutEditorLanes();
    gEditorLanes.UpdateAllLaneScrollBars();
  }
  TbHandleStateSet(slots, storedState);
  RestoreEditorTrackSlots(liveState);
}
