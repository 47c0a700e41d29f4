// The graphic editor's rows as far as model operations keep them in step:
// marking rows for redraw, redrawing the track views, finding a track's row,
// and storing the editor's track slots in the current section.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The program's current event record in the Toolbox style.
struct EventRecord {
  uint16_t what;
  uint32_t message;
  uint32_t when;
  Point where;
  uint16_t modifiers;
};
extern EventRecord gEventRecord;
constexpr uint16_t kModifierCleanSelection = 1u << 11;

// The lane kind of the editor's current row; note-like kinds are 0, 1, 9,
// 16 and 17.
extern uint8_t gLaneKind;
bool IsNoteLikeLaneKind(uint8_t kind);

void MarkEditorSlotsDirty();
void RedrawTrackViews(bool withTracksWindow);
// 1 and the row index of the first non-sub row of the track number, else 0.
uint8_t FindRowOfTrack(int32_t number, int32_t* outIndex);
// Copies the graphic editor's track slots into the current section.
void StoreEditorTracksInSection();
