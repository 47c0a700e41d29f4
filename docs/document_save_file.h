// The file a save writes: a fresh hidden file beside the target that becomes
// the current file, and that moves over the target only when everything was
// written and flushed. Until then the target is untouched; a save that fails
// leaves no trace but its error.
#pragma once
#include <functional>
#include <string>

#include "platform/types.h"

struct SaveFile {
  FileSpec target;   // the file the save replaces: the one named, symbolic links followed
  std::string path;  // the fresh file, in the folder of `target`
};

// Creates the fresh file (type 'BYSQ', creator 'KSle', the permission bits
// of the target when it exists) and opens it as the current file. A target
// named through symbolic links is the file they lead to; a folder there is
// refused (the status of EISDIR) before anything is written. Clears
// gFileFullError; the status also goes to gFileError.
OSErr BeginSaveFile(const FileSpec* target, SaveFile* file);
// Ends the save of the current file: when `status` is 0, flushes it, moves
// it over the file's target (with keepBackup the previous target also
// becomes its backup, and *backupMade is set) and closes it; otherwise, or
// when that fails, closes and deletes it. The final status.
OSErr FinishSaveFile(SaveFile* file, OSErr status, bool keepBackup, bool* backupMade);

// Writes a settings file whole the same way: a fresh file of the type
// (creator 'KSle') becomes the current file, `write` fills it through the
// stream, and it replaces `target` only when every step succeeded; the
// previous current file is restored. The status, also left in gFileError.
OSErr WriteFileWhole(const FileSpec* target, OSType type, const std::function<void()>& write);
