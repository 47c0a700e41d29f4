// STAND-IN(docs): audio files and movies cannot be imported until their
// importers exist; the opener reports that nothing was imported. Opening a
// file by its type from the documents layer (the recent lists) waits for
// the program's opener (app/file_opening) to be handed down at start-up;
// until then no type has a routine to open it, which the caller shows like
// any failed open.
#include "docs/file_opening.h"
#include "docs/media_import.h"

OSErr ImportAudioFile(const FileSpec*, bool) { return kErrUnimplemented; }
OSErr ImportMovieFile(const FileSpec*) { return kErrUnimplemented; }

OSErr OpenOrDeferFile(const FileSpec*) { return kErrUnimplemented; }
