// The small files that feed one piece of the song or of a dialog: SysEx
// dumps, lyrics texts, program-name files and drum sets. Each is chosen in
// its own remembered folder and read as the stream's current file, which
// the reader borrows and gives back on every path. Every length and count
// these files hold is bounded by the file itself.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "platform/files.h"
#include "platform/types.h"

// Remembered-folder slots of the side files.
constexpr int16_t kDrumSetFolderSlot = 6;
constexpr int16_t kProgramNamesFolderSlot = 7;
constexpr int16_t kSysexFolderSlot = 8;
constexpr int16_t kLyricsFolderSlot = 20;

// The type and count that let any file be chosen.
constexpr OSType kAnyFileType = FourCC("????");
constexpr int16_t kAnyFileCount = -1;

// Asks for a file (types and count as the file chooser takes them) in the
// folder slot and opens it read-only as the current file, the caller's
// current file kept in *savedCurrentFile and *type set to the chosen
// file's extension type. 0 when the file is open; -128 when nothing was
// chosen; else the open status (also left in gFileError). The caller
// closes the current file when it is set and puts the saved one back.
OSErr ChooseAndOpenSideFile(FileReply* reply, const OSType* types, int16_t typeCount,
                            NativeFile* savedCurrentFile, OSType* type, int16_t slot);
// Closes the side file when one is open and makes the saved file current.
void CloseSideFile(NativeFile savedCurrentFile);

// Shows the last memory shortage, disposes *handle (clearing it) and sets
// gWalkAbort, which ends the walk in progress.
void ReportMemoryErrorAndAbort(Handle* handle);

// A drum set chosen by the user: a new block whose first word is in memory
// order (left alone in a block shorter than two bytes), the file's path in
// gPascalScratch; 0 when nothing was chosen or read.
Handle ImportDrumSetFile();
