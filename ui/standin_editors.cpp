// The stand-ins in ui/ for the routines and slots editors/ will own; each
// part says what it answers until then.
#include <algorithm>
#include <cstring>

#include "core/hook_slots.h"
#include "core/pascal_strings.h"
#include "ui/toolkit/style_pictures.h"
#include "core/win32_helpers.h"
#include "docs/window_layout.h"
#include "model/current_state.h"
#include "platform/draw/fonts.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"

// STAND-IN(editors): the editors' scheme drawing until they fill
// gSchemeDrawing at start-up. The scheme colours come from the loaded table
// as the editors will take them; a style picture is drawn scaled into the
// rectangle; a popup button's caption is not drawn.
namespace {

void SetSchemeForeColorStandIn(int16_t entry) {
  TbRGBColor color;
  if (gSchemeColorTable != 0 && SchemeColorAt(gSchemeColorTable, entry, &color)) SetForeColorIfColor(&color);
}

void SetSchemeBackColorStandIn(int16_t entry) {
  TbRGBColor color;
  if (gSchemeColorTable != 0 && SchemeColorAt(gSchemeColorTable, entry, &color)) SetBackColorIfColor(&color);
}

void DrawStylePictureInRectStandIn(int16_t pictureId, const Rect* rect, int16_t) {
  const Handle picture = GetStylePicture(pictureId);
  if (picture != 0) DrawPictureGuarded(picture, rect);
}

void DrawRightAlignedCaptionStandIn() {}

constexpr auto kSchemeDrawingSlots = [](auto&& slot) {
  slot("SetSchemeForeColor", &SchemeDrawingHooks::SetSchemeForeColor, SetSchemeForeColorStandIn);
  slot("SetSchemeBackColor", &SchemeDrawingHooks::SetSchemeBackColor, SetSchemeBackColorStandIn);
  slot("DrawStylePictureInRect", &SchemeDrawingHooks::DrawStylePictureInRect, DrawStylePictureInRectStandIn);
  slot("DrawRightAlignedCaption", &SchemeDrawingHooks::DrawRightAlignedCaption, DrawRightAlignedCaptionStandIn);
};

// STAND-IN(editors): the graphic editor has no lanes of its own
// yet. A lane gets no window; selecting a lane makes it current and its
// track the current track; the current lane counts as selected when its bit
// is set, else the lowest lane whose bit is; nothing is laid out or drawn,
// no lane kind reaches a drawing, and the main windows have
// no layout values that follow the list columns.

HWND CreateLaneWindowStandIn(int16_t) { return 0; }

void SelectEditorLaneStandIn(int16_t lane) {
  gEditorTrackSlotCount = std::max<int16_t>(gEditorTrackSlotCount, 1);
  gCurrentEditorTrackSlot = std::clamp<int16_t>(lane, 0, int16_t(gEditorTrackSlotCount - 1));
}

void SelectEditorTrackSlotStandIn(int16_t lane) {
  SelectEditorLaneStandIn(lane);
  if (gEditorTrackSlots == 0 || TbHandleSize(gEditorTrackSlots) < kEditorTrackSlotsSize) return;
  const auto* slots = static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots));
  if (slots[gCurrentEditorTrackSlot].slotKind == 0) SelectTrackNumber(slots[gCurrentEditorTrackSlot].trackNumber);
}

int16_t FirstSelectedEditorRowStandIn(bool) {
  if (gTrackRowMask & (1u << (gCurrentEditorTrackSlot & 31))) return gCurrentEditorTrackSlot;
  for (int16_t lane = 0; lane < gEditorTrackSlotCount; ++lane)
    if (gTrackRowMask & (1u << lane)) return lane;
  return gCurrentEditorTrackSlot;
}

void NothingToDo() {}
void NoLaneKind(uint8_t) {}

constexpr auto kEditorLanesSlots = [](auto&& slot) {
  slot("CreateLaneWindow", &EditorLaneHooks::CreateLaneWindow, CreateLaneWindowStandIn);
  slot("SelectEditorLane", &EditorLaneHooks::SelectEditorLane, SelectEditorLaneStandIn);
  slot("SelectEditorTrackSlot", &EditorLaneHooks::SelectEditorTrackSlot, SelectEditorTrackSlotStandIn);
  slot("FirstSelectedEditorRow", &EditorLaneHooks::FirstSelectedEditorRow, FirstSelectedEditorRowStandIn);
  slot("LayoutEditorLanes", &EditorLaneHooks::LayoutEditorLanes, NothingToDo);
  slot("UpdateAllLaneScrollBars", &EditorLaneHooks::UpdateAllLaneScrollBars, NothingToDo);
  slot("ApplyLaneKind", &EditorLaneHooks::ApplyLaneKind, NoLaneKind);
  slot("SetGraphicEditorLaneKind", &EditorLaneHooks::SetGraphicEditorLaneKind, NoLaneKind);
  slot("ResetEditorSlotSelection", &EditorLaneHooks::ResetEditorSlotSelection, NothingToDo);
  slot("RecomputeWindowLayoutValues", &EditorLaneHooks::RecomputeWindowLayoutValues, NothingToDo);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(SchemeDrawingHooks, gSchemeDrawing, kSchemeDrawingSlots);
KESTEL_RECORD_OF_STAND_INS(EditorLaneHooks, gEditorLanes, kEditorLanesSlots);
