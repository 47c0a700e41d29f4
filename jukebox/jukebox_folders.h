// Filling the jukebox from folders: which files of a folder walk belong in
// the list and how each is read. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "docs/folder_walk.h"
#include "jukebox/jukebox_list.h"
#include "platform/types.h"

// How deep a folder (or a dropped folder) is walked.
constexpr int16_t kJukeboxWalkDepth = 5;

// Adds one file of a walk (or a single dropped file) when it belongs in
// the list; files that are not audio or that do not read are passed over
// (noErr). Only kErrMemFull (the list is full) ends a walk.
OSErr AddJukeboxFile(const char* path, const char* name, OSType type, uint64_t lastWrite, JukeboxWalk* walk);
// Adds the audio files of the folder and its sub-folders at the walk's
// insert position; with replace the list is cleared first; with a
// newerThan time (FILETIME, 0 for none) only files at least that new whose
// path is not listed yet. kErrUserCanceled when the walk was stopped counts
// as success. The sort is applied to a replaced list.
OSErr AddJukeboxFolder(const char* folder, bool replace, uint64_t newerThan, JukeboxWalk* walk);

// Set while files are added by a drop: a drop that comes meanwhile is
// refused.
extern bool gJukeboxBusy;
// Adds dropped files and folders (each folder walked kJukeboxWalkDepth
// deep) at the play position insertPosition, in the order dropped.
// kErrNoInsertTarget while the jukebox is busy or without a position.
OSErr DropOnJukebox(const std::vector<std::string>& paths, int32_t insertPosition, JukeboxWalk* walk);
