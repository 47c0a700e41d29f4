// The Remote Control window's contents.
#pragma once
#include <cstdint>

void DrawRemoteControlList();
void ClickRemoteControlWindow();
// Runs the action of the Remote Control window's button (0-based, of five).
void HandleRemoteControlButton(int16_t button);
// Reads (1) or writes (0) the remote-control preferences file.
void RemoteControlPreferences(int16_t read);
