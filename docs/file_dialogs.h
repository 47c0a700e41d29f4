// The program's standard open and save dialog, and the save-file chooser
// that wraps it. No dialog can appear yet: every dialog is cancelled unless
// an answer routine answers it (tests, and the scripted headless runs).
#pragma once
#include <cstdint>

#include "docs/document_save_state.h"
#include "platform/types.h"

// Runs one open (save 0) or save (save 1) dialog for the file types (a
// negative count offers every file), with the title, the proposed name and
// the initial folder. reply->good is 1 when the user chose a file; 0, -128
// when the user cancelled.
OSErr RunFileDialog(const OSType* types, int16_t typeCount, ConstStringPtr title, ConstStringPtr defaultName,
                    FileReply* reply, const FileSpec* initialFolder, uint8_t save);

// Answers a file dialog in place of the user: fills the reply and returns
// the dialog's status. Null: every dialog is cancelled.
using FileDialogAnswer = OSErr (*)(const OSType* types, int16_t typeCount, ConstStringPtr title,
                                   ConstStringPtr defaultName, FileReply* reply, uint8_t save);
void SetFileDialogAnswer(FileDialogAnswer answer);

// The routine that writes the chosen file; context[0] tells whether the
// user chose the first file type.
using SaveRoutine = OSErr (*)(FileReply* reply, uint8_t* context);
// The save-file chooser: titled with entry titleIndex + 1 of "Misc" (a
// negative index: entry -titleIndex of list 149; 0: no title), starting at startSpec. When the user confirms it marks the choice
// of the first type in context[0] and returns the save routine's result;
// -128 on cancel.
OSErr ChooseFileToSave(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                       FileReply* reply, const FileSpec* startSpec, int16_t slot, SaveRoutine save,
                       uint8_t* context);
