// STAND-IN(ui): what tests use of the user interface's defaults.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

// Answers a file dialog in place of the user (tests, and the scripted
// headless runs): fills the reply and returns the dialog's status. Null:
// every dialog is cancelled.
using FileDialogAnswer = OSErr (*)(const OSType* types, int16_t typeCount, ConstStringPtr title,
                                   ConstStringPtr defaultName, FileReply* reply, uint8_t save);
void SetFileDialogAnswer(FileDialogAnswer answer);

// Answers the folder chooser in place of the user: fills the reply and
// returns the chooser's status. Null: every chooser is cancelled.
using FolderDialogAnswer = OSErr (*)(FileReply* reply, int16_t slot);
void SetFolderDialogAnswer(FolderDialogAnswer answer);

// The text the menu item of a menu number was last given through
// gUserInterface.SetMenuItemPString; an item never set reads as the empty
// text.
void GetStandInMenuItemPString(uint32_t menu, int16_t item, StringPtr out);
