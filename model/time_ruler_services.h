// What the time ruler asks of the graphic editor and the tracks window: the
// editor's time axis and its horizontal scroll bar, the tracks window's
// horizontal scroll bar, and the display settings. They stand here with the
// least state that keeps the ruler's arithmetic correct until the editors
// and the main windows have their own modules.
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

// The tracks window's horizontal scroll bar (in bars) and the first tick it
// shows.
int32_t GetTracksScrollValue();
void SetTracksScrollValue(int32_t bars);
void SetTracksScrollRange(int32_t maximumBars);
extern int32_t gTracksFirstTick;

// Whether the editors show time as audio time (a display setting).
bool ShowsAudioTime();
// Enables the scroll bars of the front window as its content asks.
void RefreshFrontScrollBars();
