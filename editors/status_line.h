// The status line of the Tracks window, the main window: where it lies,
// its text drawn fitted, and the current section's state it
// shows (the current track's subsections, or the subsection shown).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The status line's place in the Tracks window as its header was last laid
// out; empty while the header has none.
extern Rect gStatusLineRect;

// gScratchRect becomes the status line's rectangle: its right edge at most
// 3 pixels inside the window, its bottom one pixel above the stored one.
void SetStatusRect();

// Flags of the status text: highlighted, and without the frame.
constexpr int16_t kStatusHighlight = 0x01, kStatusNoFrame = 0x40;
// The text fitted to the status line (ending in "..." when too long),
// drawn over the erased line in the Tracks window.
void DrawStatusText(ConstStringPtr text, int16_t flags);

// Outside a subsection: the number of subsections of the current track
// ("1 SubSection", "3 SubSections"); inside one: the section's name (or the
// default name).
void SectionStatusText(StringPtr text);
void UpdateSectionStatusLine();
