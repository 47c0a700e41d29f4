#include "app/menu_commands.h"

HMENU gLastPluginMenu = 0;
int16_t gLastPluginItem = -1;

OSErr MenuCommand(int16_t, int16_t) { return kErrNotHandled; }
void DoFileMenuCommand(int16_t) {}
void RevertCommand() {}
void WindowsMenuCommand(int16_t) {}
void SwitchesMenuCommand(int16_t) {}
void SpecialMenuCommand(int16_t) {}
OSErr SetupMenuCommand(int16_t) { return noErr; }
void PlaybackScrollingCommand(int16_t) {}
void TrackOperationCommand(int16_t) {}
void AudioMenuCommand(int16_t) {}
void ApplyAudioPluginToSelection(HMENU, int16_t) {}
void ChooseColorScheme(int16_t) {}
void ToggleFloatingMixer() {}
