// The panes of the main windows: their controls (size boxes, zoom buttons,
// scroll bars) placed for the window's size, the scroll ranges, the layout
// by window kind and the sizes the Graphic Editor and the Mixer may take.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "ui/window_records.h"

// The size boxes and zoom buttons of the main windows, made when missing
// and shown or custom-drawn as the style asks.
void LayoutWindowControls();
// Places the window's scroll bars, zoom buttons and lane bars for its size.
void UpdateScrollRanges(WindowRecord* record);
// Lays the window out for its size, as its kind does.
void LayoutWindowByKind(WindowRecord* record);
// The Graphic Editor's height with every lane at full height, at most the
// screen's bottom.
int16_t GraphicEditorFullHeight();
// The Mixer's narrowest and widest content widths.
int16_t MixerMinWidth();
int16_t MixerMaxWidth();
