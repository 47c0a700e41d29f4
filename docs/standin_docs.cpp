// The stand-ins in docs/ for the routines and slots docs/ will own; each
// part says what it answers until then.
#include "docs/import_commands.h"
#include "docs/media_import.h"

// STAND-IN(docs): movies cannot be imported until their importer exists;
// the opener reports that nothing was imported.
OSErr ImportMovieFile(const FileSpec*) { return kErrUnimplemented; }

// STAND-IN(docs): an open needs no finishing step until plug-in racks can
// be rebuilt.
void FinishDocumentOpen() {}
