// The jukebox as the shell reaches it: its files, a file shown in the file
// manager, and the clicks into floating windows it watches for.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Opens a jukebox file (a playlist of songs and audio files) in the jukebox.
OSErr OpenJukeboxFile(const FileSpec* spec);
// Shows the file of the full path in the desktop's file manager: the
// desktop's opener cannot select a file, so it opens the folder that holds
// it (a path that names a folder opens that folder). The opener's status.
OSErr ShowInExplorer(const char* path);
// The same for a file record of the file choosers: kErrParam for one
// without a name.
OSErr ShowFileInExplorer(const FileSpec* spec);
// Set by a left-button press in any floating window.
extern uint8_t gFloatingClick;
