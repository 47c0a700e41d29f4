// The graphic editor's track slots: one 44-byte entry per lane, sixteen in
// all, kept live in gEditorTrackSlots (docs/window_layout.h) with the count
// of lanes in use, the current lane and the lanes shown selected. A window
// layout and every section carry a copy of the sixteen entries, in which
// byte 13 of the first three entries holds that editor state.
// User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "docs/section_records.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

struct EditorTrackSlot {
  int16_t laneTop;          // 0: the pane's top y; negative: as the entry before
  uint8_t painter2[4];      // 2: the lane painters' own
  uint8_t trackNumber;      // 6: the track shown (0..31), for a track slot
  uint8_t painter7[6];      // 7
  uint8_t savedState;       // 13: in a copy, entries 0 to 2: lane count, current lane, row mask
  uint8_t laneKind;         // 14: editors/lane_kinds.h; 255 once applied to the editor
  uint8_t oldFormMarker;    // 15: 255 once converted from an older form
  int16_t savedTop;         // 16: kept while another pane is zoomed
  uint8_t flags;            // 18: kSlotFlagZoomed, kSlotFlagCollapsed, kSlotFlagNoHitTest
  uint8_t slotKind;         // 19: 0 a track, 1 the tempo, 2 the master, 5 and up an output
  int16_t effectNumber;     // 20: the rack position an EFX lane shows
  int16_t parameter;        // 22: the controller, note, effect parameter or aux bus shown
  int16_t cursorX;          // 24: the x of the play cursor drawn in the pane, 0 none
  uint8_t previousLaneKind; // 26
  uint8_t liveState;        // 27
  uint8_t painter28[4];     // 28
  // 32: where the run that stored the entry kept its scroll bar's window.
  // A stored value names a window of another run: it is never read, and
  // the live bars are in gEditorLaneWindows.
  HWND storedScrollBar;
  uint8_t painter36[8];     // 36
};
static_assert(offsetof(EditorTrackSlot, trackNumber) == 6);
static_assert(offsetof(EditorTrackSlot, savedState) == 13);
static_assert(offsetof(EditorTrackSlot, laneKind) == 14);
static_assert(offsetof(EditorTrackSlot, flags) == 18);
static_assert(offsetof(EditorTrackSlot, slotKind) == 19);
static_assert(offsetof(EditorTrackSlot, parameter) == 22);
static_assert(offsetof(EditorTrackSlot, cursorX) == 24);
static_assert(offsetof(EditorTrackSlot, previousLaneKind) == 26);
static_assert(offsetof(EditorTrackSlot, storedScrollBar) == 32);
static_assert(sizeof(EditorTrackSlot) == kEditorTrackSlotSize);

// The flag bits: the pane fills the window; it is collapsed by another
// pane's zoom (also a hidden lane); it is left out of hit testing.
constexpr uint8_t kSlotFlagZoomed = 0x01, kSlotFlagCollapsed = 0x02, kSlotFlagNoHitTest = 0x08;

// The live panes' own windows (their vertical scroll bars), by slot; 0 none.
extern HWND gEditorLaneWindows[kEditorTrackSlotCount];

// A lane kind the editor has taken from the entry.
constexpr uint8_t kLaneKindApplied = 255;
// The entries of a copy whose byte 13 holds the editor's state.
constexpr int32_t kSlotStateLaneCount = 0, kSlotStateCurrentLane = 1, kSlotStateRowMask = 2;

extern int16_t gEditorTrackSlotCount;    // lanes in use, 0 to 16
extern int16_t gCurrentEditorTrackSlot;  // the current lane
extern uint32_t gTrackRowMask;           // bit n set: lane n is shown selected
// The output channels selected through their panes: bit n - 1 for output
// n, an aux bus by its number from 1, the master after the last aux bus.
extern uint32_t gSelectedOutputMask;

// The live entries (made, zero-filled, when there are none yet), locked
// until RestoreEditorTrackSlots gives back the block's state from before,
// which *state receives; null when memory is short.
EditorTrackSlot* LockEditorTrackSlots(uint8_t* state);
void RestoreEditorTrackSlots(uint8_t state);

// Makes each lane in use current in turn, with its entry's address in *out
// (when out is given), and calls fn(out); a callback ends the walk with
// gWalkAbort, which the walk clears first. The current lane, track number
// and track index are restored afterwards.
using EditorTrackWalk = void (*)(EditorTrackSlot** slot);
void ForEachEditorTrack(EditorTrackWalk fn, EditorTrackSlot** out);
