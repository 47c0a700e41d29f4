// STAND-IN(startup): until start-up's own document reset exists, New stops
// the transport, makes the document untitled and clean; Quit asks to save
// and then asks the main loop to end.
#include "app/standin_startup.h"

#include "core/ui_hooks.h"
#include "docs/document_save.h"
#include "midi/playback.h"
#include "model/document_header.h"

void NewDocumentCommand(int16_t) {
  StopTransportIfRunning(1);
  ResetToUntitledDocument();
  gDocumentDirty = 0;
}

void ConfirmQuit() {
  gQuitRequested = 0;
  constexpr int16_t kQuitQuestion = 4;
  if (!ConfirmSaveChanges(kQuitQuestion)) gProgram.QuitProgram(0);
}
