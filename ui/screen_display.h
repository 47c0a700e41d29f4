// The screen the program draws on: its work area and colour depth, found at
// start-up and again when the display changes, and the column buffers of
// the editors' drawing, sized by the screen's width.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/gdi/gdi.h"

// The union of the work areas of every monitor (top, left, bottom, right).
extern Rect gScreenRect;
// A zeroed block of screen width * 4 + 1 bytes, and the further per-column
// buffers, which are let go (and the first made again) whenever the screen
// width changes.
constexpr int32_t kColumnBufferCount = 16;
extern uint8_t* gColumnBuffer;
extern uint8_t* gColumnBuffers[kColumnBufferCount];
// The editors' option byte: bit 0 once the display has been set up.
extern uint8_t gEditorDisplayOptions;
constexpr uint8_t kEditorDisplaySetUp = 0x01;

// Measures gScreenRect and remakes the column buffers when the width
// changed; running out of memory for them is fatal.
void UpdateScreenBounds();
// Start-up and display changes: the screen bounds (also into gScratchRect),
// the depth (gScreenDepth) and the deep-display option bit.
void InitDisplayInfo();

// The frame window class's background: a solid brush of scheme colour
// kFrameBackgroundColour (a scheme being applied); the brush it replaces
// goes.
constexpr int16_t kFrameBackgroundColour = 27;
extern HBRUSH gClassBackgroundBrush;
void UpdateClassBackgroundBrush();
