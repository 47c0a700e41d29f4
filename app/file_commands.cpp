// Open... asks about unsaved changes before the chooser, so a cancelled
// question leaves the song exactly as it was. A file that claims to be MIDI
// but is not is tried as a song document; whatever a MIDI import read, the
// document is untitled afterwards, so a later Save never writes over the
// file it came from (it is titled after that file, with the document
// extension).
#include "app/file_commands.h"

#include <iterator>

#include "app/file_opening.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "midi/playback/playback.h"
#include "midi/playback/song_position.h"
#include "model/undo_menu.h"
#include "ui/alerts.h"
#include "ui/file_choosers.h"

namespace {

// Songs first, then every file: a file of any name may still be a song or
// a MIDI file, and the chooser must be able to show it.
constexpr OSType kOpenTypes[] = {FourCC("BYSQ"), FourCC("BSEQ"), FourCC("BNDL"), FourCC("Midi"), FourCC("****")};
constexpr OSType kImportTypes[] = {FourCC("Midi")};

bool Choose(const OSType* types, int16_t count, int16_t slot, FileReply* reply) {
  *reply = {};
  const OSErr status = gUserInterface.ChooseFileToOpen(types, count, reply, slot);
  return status == noErr && reply->good != 0;
}

void ImportAsNewSong(const FileSpec* spec) {
  NewDocumentCommand(1);
  const OSErr status = gFileOpeners.ImportMidiFile(spec, false, SetUndoKindDrag, 0);
  if (status == kMsgNotMidiFile) {
    gFileOpeners.ReadDocument(spec, false, true);
  } else if (status != noErr) {
    ShowFileErrorAlert(spec, status);
  }
  if (status == noErr) {
    ResetToUntitledDocumentFrom(spec);
  } else {
    ResetToUntitledDocument();
  }
}

}  // namespace

void OpenCommand() {
  if (ConfirmSaveChanges(kReplaceDocumentQuestion)) return;
  FileReply reply;
  if (!Choose(kOpenTypes, int16_t(std::size(kOpenTypes)), kOpenFolderSlot, &reply)) return;
  StopTransportIfRunning(true);
  OSType type = 0;
  const int16_t fileClass = ClassifyFile(&reply.spec, &type);
  if (fileClass < 0) {
    ShowErrorAlert(fileClass);
    return;
  }
  if (fileClass == kFileClassMovie) {
    gPendingOpen.fallBack = 0;
    gProgram.OpenOrDeferFile(&reply.spec, 0, 0);
  } else if (type == FourCC("Midi") || fileClass == kFileClassMidiFile) {
    ImportAsNewSong(&reply.spec);
  } else {
    ShowDefaultDocumentTitle();
    gFileOpeners.ReadDocument(&reply.spec, fileClass == kFileClassBundle, true);
  }
  ActivateStartSection(true);
}

void ImportMidiFileCommand() {
  FileReply reply;
  if (!Choose(kImportTypes, int16_t(std::size(kImportTypes)), kImportMidiSlot, &reply)) return;
  // The import opens the file as the current file of the stream.
  if (gCurrentFile != kNoNativeFile) {
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
  }
  gPendingOpen.fallBack = 0;
  gProgram.OpenOrDeferFile(&reply.spec, 0, 0);
}
