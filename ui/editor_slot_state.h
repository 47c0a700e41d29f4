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
  int16_t laneTop;        // 0: the y of the lane's header; negative: as the entry before
  uint8_t painter2[4];    // 2: the lane painters' own
  uint8_t trackNumber;    // 6
  uint8_t painter7[6];    // 7
  uint8_t savedState;     // 13: in a copy, entries 0 to 2: lane count, current lane, row mask
  uint8_t laneKind;       // 14: 255 once applied to the editor
  uint8_t oldFormMarker;  // 15: 255 once converted from an older form
  int16_t savedTop;       // 16: kept while another lane is zoomed
  uint8_t flags;          // 18: bit 1 the lane is hidden
  uint8_t laneType;       // 19: 0 a track, 1 the tempo, 2 the master, 5 and up an output
  int16_t painter20;      // 20
  int16_t rowHeight;      // 22
  uint8_t painter24[8];   // 24
  HWND laneWindow;        // 32: the lane's own window, live entries only
  uint8_t painter36[8];   // 36
};
static_assert(offsetof(EditorTrackSlot, trackNumber) == 6);
static_assert(offsetof(EditorTrackSlot, savedState) == 13);
static_assert(offsetof(EditorTrackSlot, laneKind) == 14);
static_assert(offsetof(EditorTrackSlot, laneType) == 19);
static_assert(offsetof(EditorTrackSlot, rowHeight) == 22);
static_assert(offsetof(EditorTrackSlot, laneWindow) == 32);
static_assert(sizeof(EditorTrackSlot) == kEditorTrackSlotSize);

// Bits of an entry's flags: the pane fills the window, is collapsed by
// another pane's zoom, is passed over by the hit tests.
constexpr uint8_t kSlotFlagZoomed = 0x01, kSlotFlagCollapsed = 0x02, kSlotFlagNoHitTest = 0x08;

// A lane kind the editor has taken from the entry.
constexpr uint8_t kLaneKindApplied = 255;
// The entries of a copy whose byte 13 holds the editor's state.
constexpr int32_t kSlotStateLaneCount = 0, kSlotStateCurrentLane = 1, kSlotStateRowMask = 2;

extern int16_t gEditorTrackSlotCount;    // lanes in use, 0 to 16
extern int16_t gCurrentEditorTrackSlot;  // the current lane
extern uint32_t gTrackRowMask;           // bit n set: lane n is shown selected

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
