// The stand-ins in docs/ for the routines and slots docs/ will own; each
// part says what it answers until then.
#include "docs/import_commands.h"
#include "docs/media_import.h"

// STAND-IN(docs): audio files and movies cannot be imported until their
// importers exist; the opener reports that nothing was imported.
OSErr ImportAudioFile(const FileSpec*, bool) { return kErrUnimplemented; }
OSErr ImportMovieFile(const FileSpec*) { return kErrUnimplemented; }

// STAND-IN(docs): the audio import of the File menu does not exist yet and
// does nothing; an open needs no finishing step until plug-in racks can be
// rebuilt.
void ImportAudioCommand() {}
void FinishDocumentOpen() {}
