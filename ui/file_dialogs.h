// The program's standard open and save dialogs: the system's file chooser
// with one filter per file type the caller offers, the proposed name made
// safe for a file name, and the chosen path handed back as a reply. The
// choosers that remember a folder per purpose call it (gUserInterface).
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "platform/types.h"

// The open (save 0) or save (save 1) dialog for the file types (a negative
// count offers every file), with the title, the proposed name and the
// folder to start in (a file's spec starts in the folder holding it; null:
// the current folder). The modal flag is 1 while it shows and the current
// folder is the same afterwards. A choice gives 0 with reply->good 1, the
// file's spec and its filter (counted from 0); a cancel gives -128 with
// good 0; a path too long for a spec -2110 with good 0. A dialog that
// fails otherwise shows "Common Dialog Error # 0x..." and counts as
// cancelled.
OSErr RunFileDialog(const OSType* types, int16_t typeCount, ConstStringPtr title, ConstStringPtr defaultName,
                    FileReply* reply, const FileSpec* initialFolder, uint8_t save);
