// STAND-IN(startup): a new document until start-up builds the full reset
// (outputs read again, views scrolled home, audio inputs prepared). The song
// is emptied and the history dropped, so nothing of the old song survives
// into what the user takes for a new one.
#include "app/new_document.h"

#include "docs/document_save_clear.h"
#include "midi/playback.h"
#include "model/document_header.h"
#include "model/section_lifecycle.h"
#include "model/undo_store.h"

void NewDocumentCommand(bool /*readOutputsFile*/) {
  StopTransportIfRunning(true);
  ClearDocument();
  NewDocumentSections();
  ClearUndoHistory();
  gDocumentDirty = 0;
}
