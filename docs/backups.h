// The files a save leaves beside a document: the backup "<path>bu.ksd" (the
// document's path without its extension) while the save runs, and the copy
// of the previous version, gAppName + "LastSave.ksd", after it. Invariant:
// at every moment the previous version exists on disk under the target's
// name or under the backup's, and the new one under its own or the target's.
#pragma once
#include <string>

#include "platform/types.h"

// "<target's path without extension>bu.ksd". The file name part is cut so
// the backup's name stays a legal file name.
std::string BackupPathFor(const FileSpec* target);
// gAppName + "LastSave.ksd", cut to 31 bytes, in the target's folder.
std::string LastSavePathFor(const FileSpec* target);

// Moves the complete, flushed file `written` over the target. With
// keepBackup the previous target first moves to its backup name (a stale
// backup in the way is replaced) and *backupMade is set. On failure the
// target is as it was and `written` is left for the caller to delete.
OSErr ReplaceTargetKeepingBackup(const char* written, const FileSpec* target, bool keepBackup, bool* backupMade);
// The backup becomes the last-save copy, replacing the previous one. On
// failure the backup stays under its own name.
OSErr KeepBackupAsLastSave(const FileSpec* target);
