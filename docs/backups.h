// The files a save leaves beside a document: the backup "<path>bu.ksd" (the
// document's path without its extension) while the save runs, and the copy
// of the previous version, gAppName + "LastSave.ksd", after it. Invariant:
// at every moment the target's name holds the complete previous version or
// the complete new one, never nothing, so a crash at any moment loses
// neither the name nor a document.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

// The moments between the file steps of replacing the target, in order.
enum class SaveStep : uint8_t {
  FreshFileComplete,  // the new document is flushed beside the target; nothing renamed yet
  BackupMade,         // the backup is a second name of the previous document
  TargetReplaced,     // the target holds the new document; the backup is not yet the last-save copy
};
// Test hook: called at each of those moments (a test may end the process
// there, as a crash would). Null: none.
using SaveStepHook = void (*)(SaveStep step);
void SetSaveStepHook(SaveStepHook hook);

// "<target's path without extension>bu.ksd". The file name part is cut so
// the backup's name stays a legal file name.
std::string BackupPathFor(const FileSpec* target);
// gAppName + "LastSave.ksd", cut to 31 bytes, in the target's folder.
std::string LastSavePathFor(const FileSpec* target);

// Moves the complete, flushed file `written` over the target in one step.
// With keepBackup the previous target first also gets its backup name (a
// hard link, or a copy where links are not possible; a stale backup in the
// way is replaced) and *backupMade is set. On failure the target is as it
// was, no backup is left, and `written` is left for the caller to delete.
OSErr ReplaceTargetKeepingBackup(const char* written, const FileSpec* target, bool keepBackup, bool* backupMade);
// The backup becomes the last-save copy, replacing the previous one. On
// failure the backup stays under its own name.
OSErr KeepBackupAsLastSave(const FileSpec* target);
