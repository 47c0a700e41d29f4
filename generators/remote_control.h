// The Remote Control window's contents.
#pragma once

void DrawRemoteControlList();
void ClickRemoteControlWindow();
