// The contents of the main windows (Sections, Tracks, Mixer, Effects and
// Markers): drawing, presses and the commands that act on them.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/toolbox_windows.h"

void DrawSectionsWindow();
void ClickSectionsWindow(EventRecord* event);
void DrawTracksWindow();
void ClickTracksWindow();
void DrawMixerWindow();
// 1 when the press was taken.
int16_t ClickMixerWindow();
// Runs the action of Mixer tool button `button` (0-based).
void HandleMixerToolbarButton(int16_t button, int16_t code);
// Makes a track current and refreshes the windows that show it: a negative
// track is picked from a popup of the tracks first; the other three values
// say how the choice is shown (the frame's track button passes 0, 0, 0).
void ChooseCurrentTrack(int16_t track, int16_t how, int16_t row, int16_t refresh);
void DrawEffectsWindow();
void ClickEffectsWindow(int16_t clicks);
void DrawMarkersWindow();
void ClickMarkersWindow();
// Options > MIDI Messages: sends the item's message to every output.
void SendMidiMessageCommand(int16_t item);
// Applies the plug-in with the identifier to the time selection; >= 0 done.
OSErr ApplyPluginToSelection(intptr_t identifier);
