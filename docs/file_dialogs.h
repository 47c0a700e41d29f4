// The save-file chooser: the program's save dialog (gUserInterface's
// RunFileDialog) titled from the resources, handing the chosen file to the
// routine that writes it.
#pragma once
#include <cstdint>

#include "docs/document_save_state.h"
#include "platform/types.h"

// The routine that writes the chosen file; context[0] tells whether the
// user chose the first file type.
using SaveRoutine = OSErr (*)(FileReply* reply, uint8_t* context);
// The save-file chooser: titled with entry titleIndex + 1 of "Misc" (a
// negative index: entry -titleIndex of list 149; 0: no title), starting at
// startSpec. When the user confirms it marks the choice of the first type in
// context[0] and returns the save routine's result; -128 on cancel.
OSErr ChooseFileToSave(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                       FileReply* reply, const FileSpec* startSpec, int16_t slot, SaveRoutine save,
                       uint8_t* context);
