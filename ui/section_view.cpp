// A section's own view, given back when it becomes current: each section
// remembers its track selection, where the Graphic Editor and the Tracks
// window were, the editor's lanes and its edit range. "Ignore Window
// Positions" keeps the windows and lanes where the user has them.
#include <cstring>

#include "midi/playback/section_view_hooks.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "ui/drawing_ports.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"

namespace {

// The section's placement values: the Graphic Editor's rectangle first,
// the Tracks window's second.
void PlaceFromSection(WindowRecord* record, const Section& section, int32_t which) {
  if (record == nullptr) return;
  LayoutRect rect{};
  std::memcpy(&rect, &section.editorPlacement[which * 4], sizeof rect);
  PlaceWindowFromRect(record, &rect, nullptr, 0);
  gWindowLayoutHooks.UpdateScrollBarsByKind(record);
}

void ResetEditorTrack(EditorTrackSlot** slot) {
  EditorTrackSlot& lane = **slot;
  SelectTrackNumber(lane.trackNumber);
  if (gWindowOptionByte & kWindowOptionIgnorePositions) {
    gEditorLanes.ApplyLaneKind(gCurrentTrack->laneKind);
  } else {
    const uint8_t kind = lane.laneKind;
    lane.laneKind = kLaneKindApplied;
    gEditorLanes.SetGraphicEditorLaneKind(kind);
  }
}

}  // namespace

void ResetEditorTracks() {
  EditorTrackSlot* slot = nullptr;
  ForEachEditorTrack(ResetEditorTrack, &slot);
  if (gTrackRowMask == 0) gEditorLanes.ResetEditorSlotSelection();
}

void ApplySectionView(bool resetTracks) {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  std::memcpy(&gTrackSelection, section->trackSelection, sizeof gTrackSelection);
  if (!(gWindowOptionByte & kWindowOptionIgnorePositions) && section->editorTrackRows != 0) {
    ApplyEditorTrackSlots(section->editorTrackRows, false);
    // Applying the lanes may have moved the section block.
    section = gCurrentSection;
    PlaceFromSection(gGraphicEditorWindow, *section, 0);
    PlaceFromSection(gTrackWindow, *section, 1);
    gEditorLanes.LayoutEditorLanes();
    if (gGraphicEditorWindow != nullptr) InvalidateWindowContent(gGraphicEditorWindow);
  }
  gEditorLanes.RecomputeWindowLayoutValues();
  if (section->playFlags & kSectionLocatorMode) {
    SetRangeFromAudioPositions(section->selectionSampleRate, section->selectionStart, section->selectionEnd);
  } else if (section->selectionStart != 0) {
    SetRangeTicks(section->selectionStart, section->selectionEnd);
  }
  if (resetTracks) ResetEditorTracks();
}
