// STAND-IN(generators): the Remote Control, Keyboard and generator windows
// have no contents yet: they draw their background, presses change
// nothing and there is no octave, key, velocity or control to refresh, the Remote Control
// keeps the port's colours, no remote-control preferences file is read or
// written and no chord or scale menu is built.
#include "generators/generator_window.h"
#include "generators/keyboard_display.h"
#include "generators/remote_control.h"
#include "ui/colour_resources.h"

void DrawRemoteControlList() { DrawEmptyWindow(); }
void ShowRemoteControlWindow() {}
void UseButtonFaceColors() {}
void HandleRemoteControlButton(int16_t) {}
void ClickRemoteControlWindow() {}
void ShowKeyboardOctave() {}
void RedrawKeyboardKeys() {}
void UpdateGeneratorControls() {}
void RemoteControlPreferences(int16_t) {}
void ShowKeyboardVelocity() {}
void BuildChordScaleMenu(int16_t) {}
