// The jukebox as the shell reaches it: its files, a file shown in the file
// manager, and the clicks into floating windows it watches for.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Opens a jukebox file (a playlist of songs and audio files) in the jukebox.
OSErr OpenJukeboxFile(const FileSpec* spec);
// Shows the file or folder of the full path in a file manager's window,
// with it selected.
void ShowInExplorer(const char* path);
// Set by a left-button press in any floating window.
extern uint8_t gFloatingClick;
