// What the time ruler asks of the graphic editor: its time axis, the right
// edge of its port, its horizontal scroll bar and whether it shows audio
// time. They keep the least state that keeps the ruler's arithmetic correct
// until the editor exists: the scroll bar is a plain value with its range.
#pragma once
#include <cstdint>

extern double gEditorPixelsPerClock;  // the editors' zoom
extern int16_t gEditorTimeOrigin;     // x where the editor's time axis starts

// The right edge of the graphic editor's port rectangle.
int16_t GetNoteEditorRight();

// The graphic editor's horizontal scroll bar; a value is kept within
// 0..maximum.
int32_t GetEditorScrollValue();
void SetEditorScrollValue(int32_t value);
void SetEditorScrollRange(int32_t maximum, int32_t page);

// Whether the editors show time as audio time (a display setting).
bool ShowsAudioTime();
