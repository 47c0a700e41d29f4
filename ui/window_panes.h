// The window panes as start-up and a new document reach them, and as a
// colour scheme change and the windows' size limits do.
#pragma once
#include <cstdint>

#include "ui/window_records.h"

// Fits the Mixer's height to its columns and scroll bar; only its width is
// kept.
void FitMixerWindowHeight();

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
