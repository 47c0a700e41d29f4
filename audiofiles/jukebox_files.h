// The jukebox's files, as the openers of files reach them.
#pragma once
#include "platform/types.h"

// Opens a jukebox file (a playlist of songs and audio files) in the jukebox.
OSErr OpenJukeboxFile(const FileSpec* spec);
