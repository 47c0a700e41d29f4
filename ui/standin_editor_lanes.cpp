// STAND-IN(editors, windows): the graphic editor has no lanes of its own
// yet. A lane gets no window; selecting a lane makes it current and its
// track the current track; the current lane counts as selected when its bit
// is set, else the lowest lane whose bit is; nothing is laid out or drawn,
// no lane kind or row height reaches a drawing, and the main windows have
// no layout values that follow the list columns.
#include <algorithm>

#include "core/hook_slots.h"
#include "docs/window_layout.h"
#include "model/current_state.h"
#include "platform/memory.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"

namespace {

HWND CreateLaneWindowStandIn(int16_t) { return 0; }

void SelectEditorLaneStandIn(int16_t lane) {
  gEditorTrackSlotCount = std::max<int16_t>(gEditorTrackSlotCount, 1);
  gCurrentEditorTrackSlot = std::clamp<int16_t>(lane, 0, int16_t(gEditorTrackSlotCount - 1));
}

void SelectEditorTrackSlotStandIn(int16_t lane) {
  SelectEditorLaneStandIn(lane);
  if (gEditorTrackSlots == 0 || TbHandleSize(gEditorTrackSlots) < kEditorTrackSlotsSize) return;
  const auto* slots = static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots));
  if (slots[gCurrentEditorTrackSlot].laneType == 0) SelectTrackNumber(slots[gCurrentEditorTrackSlot].trackNumber);
}

int16_t FirstSelectedEditorRowStandIn(bool) {
  if (gTrackRowMask & (1u << (gCurrentEditorTrackSlot & 31))) return gCurrentEditorTrackSlot;
  for (int16_t lane = 0; lane < gEditorTrackSlotCount; ++lane)
    if (gTrackRowMask & (1u << lane)) return lane;
  return gCurrentEditorTrackSlot;
}

void NothingToDo() {}
void NoLaneKind(uint8_t) {}
void NoRowHeight(int16_t) {}


constexpr auto kEditorLanesSlots = [](auto&& slot) {
  slot("CreateLaneWindow", &EditorLaneHooks::CreateLaneWindow, CreateLaneWindowStandIn);
  slot("SelectEditorLane", &EditorLaneHooks::SelectEditorLane, SelectEditorLaneStandIn);
  slot("SelectEditorTrackSlot", &EditorLaneHooks::SelectEditorTrackSlot, SelectEditorTrackSlotStandIn);
  slot("FirstSelectedEditorRow", &EditorLaneHooks::FirstSelectedEditorRow, FirstSelectedEditorRowStandIn);
  slot("LayoutEditorLanes", &EditorLaneHooks::LayoutEditorLanes, NothingToDo);
  slot("UpdateAllLaneScrollBars", &EditorLaneHooks::UpdateAllLaneScrollBars, NothingToDo);
  slot("ApplyLaneKind", &EditorLaneHooks::ApplyLaneKind, NoLaneKind);
  slot("SetGraphicEditorLaneKind", &EditorLaneHooks::SetGraphicEditorLaneKind, NoLaneKind);
  slot("ApplyEditorRowHeight", &EditorLaneHooks::ApplyEditorRowHeight, NoRowHeight);
  slot("ResetEditorSlotSelection", &EditorLaneHooks::ResetEditorSlotSelection, NothingToDo);
  slot("RecomputeWindowLayoutValues", &EditorLaneHooks::RecomputeWindowLayoutValues, NothingToDo);
};
static_assert(ListsEverySlotOnce<EditorLaneHooks>(kEditorLanesSlots));

}  // namespace

EditorLaneHooks gEditorLanes = RecordBySlotName<EditorLaneHooks>(kEditorLanesSlots);

namespace {

const StandInListing kEditorLanesListing("gEditorLanes", [](StandInReport report) {
  ReportStandInSlots("gEditorLanes", gEditorLanes, kEditorLanesSlots, report);
});

}  // namespace
