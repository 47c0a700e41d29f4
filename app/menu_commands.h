// The menu commands: MenuCommand hands a (menu number, item) pair, as the
// menu bar's ranges give it (app/menu_bar.h), to the handler of that menu.
// Items are 1-based positions (the Special menu's run one above). A menu
// number no handler knows answers kErrNotHandled and shows nothing.
// User-interface thread only; a handler may run another command, and every
// level gives the beep flag back as it found it.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/win/menu.h"

OSErr MenuCommand(int16_t menuNumber, int16_t item);

// The handlers of the menus and submenus.
void DoFileMenuCommand(int16_t item);
void RevertCommand();
void WindowsMenuCommand(int16_t item);
void SwitchesMenuCommand(int16_t item);
void SpecialMenuCommand(int16_t item);
OSErr SetupMenuCommand(int16_t item);
void PlaybackScrollingCommand(int16_t item);
void TrackOperationCommand(int16_t item);
void AudioMenuCommand(int16_t item);
// Applies a plug-in to the time selection of the current track: menu 0 is
// the Plugins submenu (its item 1 repeats the last plug-in), -1 takes the
// item as the plug-in's identifier.
void ApplyAudioPluginToSelection(HMENU menu, int16_t item);
void ChooseColorScheme(int16_t item);
// After a colour scheme was applied: the menu bar and every window, docked
// or floating, drawn again at once in the new colours.
void RefreshMenusAndWindows();
// Makes the Mixer a floating window or a document window again.
void ToggleFloatingMixer();

// The plug-in applied last (menu 0: the Plugins submenu), item -1 while
// none was applied; the item is kept with the settings.
extern HMENU gLastPluginMenu;
extern int16_t gLastPluginItem;
