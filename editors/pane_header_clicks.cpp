#include "editors/pane_header_clicks.h"

#include <algorithm>
#include <cstdlib>

#include "core/win32_helpers.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_popups.h"
#include "editors/editor_rows.h"
#include "editors/editor_window_hooks.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/slot_header.h"
#include "editors/track_toggles.h"
#include "editors/value_drag.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/track_end.h"
#include "model/windows_hooks.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/editor_slot_state.h"
#include "ui/in_place_edit.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/outline_drag.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

void InvertPressedBox(intptr_t box, bool) { TbRectInvert(reinterpret_cast<const Rect*>(box)); }

bool PressHeaderPart(int16_t slot, int16_t part) {
  Rect box{};
  if (!GetHeaderPartRect(slot, part, &box)) return false;
  gScratchRect = box;
  return PressEditorBox();
}

// A press in the lane: a pane shown selected becomes current, any other is
// selected with its track and drawn again at once.
void ClickInsidePane(int16_t slot, uint16_t modifiers) {
  if ((gTrackRowMask & (1u << slot)) != 0) {
    SelectEditorTrackSlot(slot);
    return;
  }
  SelectPaneRow(slot, modifiers);
  RedrawEditor();
}

void ToggleRecordArm(bool shiftHeld) { ToggleTrackRecordArm(shiftHeld, true); }
void ToggleMuteOrSolo(bool exclusive) { ToggleTrackMuteOrSolo(exclusive); }
void ToggleSolo(bool exclusive) { ToggleTrackSolo(exclusive); }
void ToggleLoop(bool) { ToggleTrackLoop(); }

void RunHeaderToggle(int16_t slot, int16_t part, uint16_t modifiers) {
  const bool shift = (modifiers & kModifierShift) != 0, option = (modifiers & kModifierOption) != 0;
  const int16_t previous = gCurrentEditorTrackSlot;
  gCurrentEditorTrackSlot = slot;
  switch (part) {
    case kPaneRecordButton: RunPaneButton(ToggleRecordArm, previous, shift); break;
    case kPaneMuteButton: RunPaneButton(ToggleMuteOrSolo, previous, option); break;
    case kPaneSoloButton: RunPaneButton(ToggleSolo, previous, option); break;
    default: RunPaneButton(ToggleLoop, previous, false); break;
  }
}

bool IsTrackPane(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  return entry.slotKind == kSlotTrack && entry.laneKind != kLaneTempo;
}

// The next pane (step 1) or the previous one (-1) that shows a track,
// wrapping; the pane itself when no other does.
int16_t AdjacentTrackPane(int16_t slot, int16_t step) {
  const int16_t panes = EditorPaneCount();
  for (int16_t n = 1; n < panes; ++n) {
    const auto other = int16_t(((slot + step * n) % panes + panes) % panes);
    if (IsTrackPane(other)) return other;
  }
  return slot;
}

// The pane's track renamed in the box of its track popup; Tab goes on with
// the next pane's track (Shift-Tab the previous one's) while another pane
// shows a track.
void RenamePaneTracks(int16_t slot) {
  while (IsTrackPane(slot)) {
    SelectEditorTrackSlot(slot);
    if (!GetHeaderPartRect(slot, kPaneTrackPopup, &gScratchRect)) return;
    const int16_t endKey = gEditorWindows.RenameTrackInPlace();
    if (endKey == kEditEndOther) return;
    const int16_t next = AdjacentTrackPane(slot, endKey == kEditEndShiftTab ? int16_t(-1) : int16_t(1));
    if (next == slot) return;
    slot = next;
  }
}

// A press with the right button on the header strip selects the pane and
// opens its track's context menu (the tempo pane has none); its Rename
// renames the pane's track in place.
void RunPaneContextMenu(int16_t slot) {
  SelectEditorTrackSlot(slot);
  if ((gTrackRowMask & (1u << slot)) == 0) SelectPaneRow(slot, 0);
  RedrawEditor();
  if (EditorSlotEntry(slot).slotKind == kSlotTrack && gEditorWindows.RunTrackContextMenu()) RenamePaneTracks(slot);
}

// The track selector of the pane's heading: the pane's track (-1 the
// tempo) checked; a chosen track is assigned to the pane.
void RunPaneTrackPopup(int16_t slot) {
  SelectEditorTrackSlot(slot);
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  const int16_t current = entry.slotKind == kSlotTempo ? int16_t(-1) : int16_t(entry.trackNumber);
  if (RunTrackSelectorPopup(current, nullptr, kSelectorNewTrack) == kSelectorTrackAssigned) RedrawEditor();
}

// The output an output pane shows, numbered from 1: aux bus n by its
// number, the master after the last aux bus; 0 for any other pane.
int32_t OutputPaneNumber(const EditorTrackSlot& entry) {
  if (entry.slotKind == kSlotMaster) return gAuxChannelCount + 1;
  if (entry.slotKind > kSlotFirstOutput) return entry.slotKind - kSlotFirstOutput;
  return 0;
}

}  // namespace

void DragDrumNameEdge() {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  const int16_t before = StoredDrumNameWidth();
  const int16_t widest = int16_t(EditorPortRect().right / 2);
  int16_t width = before;
  const HWND window = CurrentPortWindow();
  if (window != 0) SetCapture(window);
  SetCursorKind(kDrumEdgeCursor);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    // Left of the narrowest origin the column keeps its width.
    const int16_t x = gMousePoint.h;
    const int16_t wanted = x < kBaseTimeOrigin ? width : std::min(x, widest);
    if (wanted == width) {
      if (!HoldButtonForTicks(1)) break;
      continue;
    }
    width = wanted;
    section->drumNameWidthLow = uint8_t(width & 0xFF);
    section->drumNameWidthHigh = uint8_t(width >> 8);
    ComputeEditorTimeOrigin();
    RedrawEditor();
  }
  if (window != 0 && GetCapture() == window) ReleaseCapture();
  ShowArrowCursor();
  if (width != before) gDocumentDirty = 1;
}

bool PressEditorBox() {
  const Rect box = gScratchRect;
  const bool inside = TrackMousePress(nullptr, InvertPressedBox, reinterpret_cast<intptr_t>(&box));
  if (inside) InvertPressedBox(reinterpret_cast<intptr_t>(&box), false);
  return inside;
}

void SelectPaneRow(int16_t slot, uint16_t modifiers) {
  SelectEditorTrackSlot(slot);
  const EditorTrackSlot entry = EditorSlotEntry(gCurrentEditorTrackSlot);
  const uint32_t bit = 1u << gCurrentEditorTrackSlot;
  const bool shift = (modifiers & kModifierShift) != 0;
  if (const int32_t output = OutputPaneNumber(entry); output > 0) {
    // A mixer channel's pane selects its channel, never a track.
    const uint32_t outputBit = 1u << ((output - 1) & 31);
    if (shift) {
      gTrackRowMask |= bit;
      gSelectedOutputMask |= outputBit;
    } else {
      gTrackRowMask = bit;
      gSelectedOutputMask = outputBit;
      gTrackSelection = TrackSelection{};
      StoreSelectionInSection();
    }
    gCurrentOutputIndex = gMainOutputCount + output - 1;
  } else if (entry.slotKind != kSlotTrack) {
    gTrackRowMask = shift ? gTrackRowMask | bit : bit;
  } else if (shift) {
    gTrackRowMask |= bit;
    SetTrackSelectedBit(entry.trackNumber);
    RecomputeSelectionBounds(&gTrackSelection, true);
  } else {
    gTrackRowMask = bit;
    SelectTracksByTest(entry.trackNumber, entry.trackNumber);
    StoreSelectionInSection();
    RebuildEditorSlotMask();
  }
  gEditors.InvalidateGraphicEditor();
}

void RunPaneButton(PaneToggleRoutine trackRoutine, int16_t previousSlot, bool argument) {
  const int16_t slot = gCurrentEditorTrackSlot;
  SelectEditorTrackSlot(slot);
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.slotKind == kSlotTrack && entry.laneKind != kLaneTempo) {
    trackRoutine(argument);
    gWindows.InvalidateTracksWindow();
    DrawTrackToggles(slot);
  }
  SelectEditorTrackSlot(previousSlot);
}

namespace {

// The section's length in bars as the measures box of a mixer channel's
// pane drags it.
int32_t gDraggedSectionBars = 0;
void NoteSectionBars(float value) { gDraggedSectionBars = int32_t(value); }

// From the bars the section's tracks and markers need up to 9,999; the
// section then ends at the start of the bar dragged to.
void DragSectionBars() {
  constexpr int32_t kMostSectionBars = 9999;
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  const int32_t least = std::min(ComputeSectionLastBar(0), kMostSectionBars);
  const int32_t before = std::clamp(SectionLastBar(section), least, kMostSectionBars);
  gDraggedSectionBars = before;
  DragValueWithMouse(nullptr, float(least), float(kMostSectionBars), float(before), 0, kValueDragPlain, 0,
                     NoteSectionBars);
  if (gDraggedSectionBars == SectionLastBar(section)) return;
  const int32_t end = BarToTicks(gDraggedSectionBars);
  if (end <= 0) return;
  section->highestTick = end;
  UpdateSectionEndBar();
  MarkSectionEdited();
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

}  // namespace

bool HandlePaneHeaderClick(uint16_t modifiers) {
  int16_t slot = 0;
  const int16_t part = HitTestEditorTracks(&slot);
  if (part == kPaneNone) return false;
  switch (part) {
    case kPaneInside: ClickInsidePane(slot, modifiers); return true;
    case kPaneHeaderStrip:
      if ((modifiers & kModifierControl) != 0) {
        RunPaneContextMenu(slot);
        return false;
      }
      // A press that does not move selects the pane.
      DragSlotHeight(slot);
      SelectEditorTrackSlot(slot);
      break;
    case kPaneCloseBox:
      if (PressHeaderPart(slot, part)) {
        gCurrentEditorTrackSlot = slot;
        ClosePane();
        RedrawEditor();
      }
      break;
    case kPaneTrackPopup:
      if ((modifiers & kModifierOption) != 0 && IsTrackPane(slot)) {
        RenamePaneTracks(slot);
      } else {
        RunPaneTrackPopup(slot);
      }
      break;
    case kPaneOutputPopup:
      if (!IsTrackPane(slot) || !GetHeaderPartRect(slot, part, &gScratchRect)) return false;
      SelectEditorTrackSlot(slot);
      gEditorWindows.RunTrackOutputPopup();
      break;
    case kPanePluginBox:
      if (!IsTrackPane(slot)) return false;
      SelectEditorTrackSlot(slot);
      gEditorWindows.RunTrackInsertPluginMenu(EditorSlotEntry(slot).trackNumber, (modifiers & kModifierShift) != 0);
      break;
    case kPaneViewPopup:
      SelectEditorTrackSlot(slot);
      RunLaneKindPopup();
      return false;
    case kPaneRecordButton:
    case kPaneMuteButton:
    case kPaneSoloButton:
    case kPaneLoopButton: RunHeaderToggle(slot, part, modifiers); return false;
    case kPaneSelectBox:
      if (PressHeaderPart(slot, part)) {
        ToggleSlotZoom(slot);
        RedrawEditor();
      }
      break;
    case kPaneMeasuresBox:
      SelectEditorTrackSlot(slot);
      if (!GetHeaderPartRect(slot, part, &gScratchRect)) return false;
      if (IsTrackPane(slot)) {
        gEditorWindows.DragTrackBars();
      } else {
        DragSectionBars();
      }
      break;
    case kPaneDrumNameEdge: DragDrumNameEdge(); return false;
    default: return false;
  }
  SelectPaneRow(gCurrentEditorTrackSlot, modifiers);
  gWindows.InvalidateTracksWindow();
  return false;
}
