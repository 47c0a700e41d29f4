// What applying stored track slots asks of the graphic editor: its lanes'
// windows, selecting a lane and its track, laying the lanes out, and the
// lane kinds the editor draws with; also the main windows'
// layout values that depend on the list columns. The editors and the main
// windows fill gEditorLanes at start-up; until then the defaults answer
// (ui/standin_editors.cpp).
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

struct EditorLaneHooks {
  // Makes lane n's own window from its entry's lane top and track number;
  // 0 when it has none.
  HWND (*CreateLaneWindow)(int16_t lane);
  // Makes the lane the editor's current one (the count at least 1, a lane
  // beyond the last taken as the last).
  void (*SelectEditorLane)(int16_t lane);
  // Makes the lane current with its track, its row height and its view.
  void (*SelectEditorTrackSlot)(int16_t lane);
  // The current lane when it is shown selected, else the first one that is
  // (with withReferences, only lanes whose track has subsection references).
  int16_t (*FirstSelectedEditorRow)(bool withReferences);
  void (*LayoutEditorLanes)();
  void (*UpdateAllLaneScrollBars)();
  // The current track's lane kind: refused when it does not suit the track;
  // and the editor's data lane switched to a kind.
  void (*ApplyLaneKind)(uint8_t kind);
  void (*SetGraphicEditorLaneKind)(uint8_t kind);
  // The lane selection rebuilt from the current track.
  void (*ResetEditorSlotSelection)();
  // The main window's layout values that follow the list columns.
  void (*RecomputeWindowLayoutValues)();
};
extern EditorLaneHooks gEditorLanes;
