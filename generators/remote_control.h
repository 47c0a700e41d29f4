// The Remote Control window's contents.
#pragma once
#include <cstdint>

void DrawRemoteControlList();
// The rest of the window after its list: the presets popup and the display.
void ShowRemoteControlWindow();
// The current port's back colour becomes the system's button face and its
// fore colour the button text, while colour drawing is on.
void UseButtonFaceColors();
void ClickRemoteControlWindow();
// Runs the action of the Remote Control window's button (0-based, of five).
void HandleRemoteControlButton(int16_t button);
