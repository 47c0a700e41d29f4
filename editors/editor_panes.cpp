// The rectangles of the graphic editor's panes and bands.
#include "editors/editor_panes.h"

#include <algorithm>

#include "docs/section_records.h"
#include "docs/window_layout.h"
#include "model/time_ruler.h"
#include "platform/memory.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/window_records.h"

// Derives the graphic editor's rectangles from shared state: each slot's laneTop, the header and
// ruler heights, the time origin and the window's port. Nothing is cached, so a rectangle is only
// as current as those globals; gEditorPanesEnd starts at zero, and until it is set the panes come
// out empty. Slots reads the table without making it, while EditorSlotAt allocates it on first
// use.
int16_t gEditorPanesEnd = 0;

namespace {

// The editor window's rectangle from its resource, while it has no port.
constexpr Rect kDefaultEditorPort{0, 0, 214, 506};

// Null also for a block shorter than the whole table, so callers may index up to
// kEditorTrackSlotCount - 1 once they have a pointer.
const EditorTrackSlot* Slots() {
  if (gEditorTrackSlots == 0 || TbHandleSize(gEditorTrackSlots) < kEditorTrackSlotsSize) return nullptr;
  return static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots));
}

bool IsPane(int16_t slot) { return slot >= 0 && slot < gEditorTrackSlotCount && slot < kEditorTrackSlotCount; }

}  // namespace

EditorTrackSlot* EditorSlotAt(int16_t slot) {
  if (slot < 0 || slot >= kEditorTrackSlotCount) return nullptr;
  if (gEditorTrackSlots == 0) gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
  auto* slots = const_cast<EditorTrackSlot*>(Slots());
  return slots != nullptr ? &slots[slot] : nullptr;
}

Rect EditorPortRect() {
  if (gGraphicEditorWindow != nullptr && gGraphicEditorWindow->port != nullptr) {
    return gGraphicEditorWindow->port->portRect;
  }
  return kDefaultEditorPort;
}

int16_t EditorPanesTop() { return int16_t(gEditorHeaderHeight + gRulerHeight); }

int16_t EditorLanesRight() { return int16_t(EditorPortRect().right - gScrollBarWidth); }

Rect EditorRulerRect() {
  const int16_t markerTop = MarkerStripRect().top;
  return Rect{gEditorHeaderHeight, gEditorTimeOrigin, markerTop, EditorLanesRight()};
}

Rect MarkerStripRect() {
  // The marker strip takes the lower half of the band under the header.
  const int16_t bottom = EditorPanesTop();
  // Integer halving leaves an odd pixel to the ruler: with a height of 31 the strip gets 15 and
  // the ruler 16.
  return Rect{int16_t(bottom - gRulerHeight / 2), gEditorTimeOrigin, bottom, EditorLanesRight()};
}

Rect AddPaneBoxRect() { return Rect{gEditorHeaderHeight, 0, EditorPanesTop(), gEditorTimeOrigin}; }

int16_t LaneEnd(int16_t slot) {
  const EditorTrackSlot* slots = Slots();
  if (slots == nullptr || !IsPane(slot)) return gEditorPanesEnd;
  if (slot + 1 >= gEditorTrackSlotCount) return gEditorPanesEnd;
  // A pane collapsed by another's zoom has its top far below the window.
  return std::min(slots[slot + 1].laneTop, gEditorPanesEnd);
}

Rect EditorSlotRect(int16_t slot) {
  const EditorTrackSlot* slots = Slots();
  if (slots == nullptr || !IsPane(slot)) return Rect{};
  // Both ends are clamped so that a collapsed pane is empty, not inverted. With gEditorPanesEnd
  // 500, a laneTop of 0x7FFF gives top 500; if the next pane is the zoomed one at 70, LaneEnd
  // returns 70 and the max lifts the bottom back to 500.
  const int16_t top = std::min(slots[slot].laneTop, gEditorPanesEnd);
  return Rect{top, 0, std::max(top, LaneEnd(slot)), EditorPortRect().right};
}

Rect EditorLaneRect(int16_t slot) {
  Rect pane = EditorSlotRect(slot);
  pane.top = std::min<int16_t>(int16_t(pane.top + gLaneHeaderRowHeight), pane.bottom);
  pane.left = gEditorTimeOrigin;
  pane.right = std::max(pane.left, EditorLanesRight());
  return pane;
}

EditorTrackSlot EditorSlotEntry(int16_t slot) {
  EditorTrackSlot entry{};
  uint8_t state = 0;
  // The state is restored on the null path too, so each lock is paired.
  const EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  if (slots != nullptr && slot >= 0 && slot < kEditorTrackSlotCount) entry = slots[slot];
  RestoreEditorTrackSlots(state);
  return entry;
}

int16_t EditorPaneCount() { return std::clamp<int16_t>(gEditorTrackSlotCount, 0, kEditorTrackSlotCount); }

bool GraphicEditorShown() { return IsWindowRecordVisible(gGraphicEditorWindow); }
