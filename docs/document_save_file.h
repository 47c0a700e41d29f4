// The file a save writes: a fresh hidden file beside the target that becomes
// the current file, and that moves over the target only when everything was
// written and flushed. Until then the target is untouched; a save that fails
// leaves no trace but its error.
#pragma once
#include <string>

#include "platform/types.h"

struct SaveFile {
  std::string path;  // the fresh file, in the target's folder
};

// Creates the fresh file (type 'BYSQ', creator 'KSle', the permission bits
// of the target when it exists) and opens it as the current file. A folder under the target's name is refused (the status of
// EISDIR) before anything is written. Clears gFileFullError; the status also
// goes to gFileError.
OSErr BeginSaveFile(const FileSpec* target, SaveFile* file);
// Ends the save of the current file: when `status` is 0, flushes and closes
// it and moves it over the target (with keepBackup the previous target
// becomes its backup, and *backupMade is set); otherwise, or when that
// fails, closes and deletes it. The final status.
OSErr FinishSaveFile(SaveFile* file, OSErr status, const FileSpec* target, bool keepBackup, bool* backupMade);
