// The missing-file question on screen (dialog 149): the message, the
// alternate search folder that "Set..." chooses, and the answer buttons of
// audiofiles/missing_files.h. It is asked while a document is read, before
// any window of the song exists, so it runs its own modal loop.
// User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kMissingFileDialog = 149;
// The dialog's items beside its answer buttons.
enum MissingFileDialogItem : int32_t {
  kMissingSetFolder = 8,
  kMissingFolderText = 9,
  kMissingMessage = 10,
};

// Shows the question with the message and returns the button pressed (a
// MissingFileItem), or another value when the dialog could not be shown.
int32_t AskMissingFile(const char* message);
