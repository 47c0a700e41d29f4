// STAND-IN(file opening): the File menu's Open and Import MIDI File until
// the opening code replaces this file. Open lets the user choose any file
// and hands it to the program's opener, which tells the classes apart and
// refuses what it cannot open with its own message; the import does nothing.
#include "app/file_commands.h"

#include "core/ui_hooks.h"
#include "ui/file_choosers.h"

namespace {
// The opener's mode for a file that replaces the document.
constexpr int32_t kOpenReplacing = 1;
}  // namespace

void OpenCommand() {
  FileReply reply{};
  if (gUserInterface.ChooseFileToOpen(nullptr, -1, &reply, kOpenFolderSlot) != noErr || reply.good == 0) return;
  gProgram.OpenOrDeferFile(&reply.spec, kOpenReplacing, 0);
}

void ImportMidiFileCommand() {}
