// STAND-IN(generators): the Remote Control window has no contents yet:
// nothing is drawn and presses change nothing.
#include "generators/remote_control.h"

void DrawRemoteControlList() {}
void HandleRemoteControlButton(int16_t) {}
void ClickRemoteControlWindow() {}
