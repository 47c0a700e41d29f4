// The stand-ins in docs/ for the routines and slots docs/ will own; each
// part says what it answers until then.
#include "docs/import_commands.h"
#include "docs/media_import.h"

// STAND-IN(docs): audio files and movies cannot be imported until their
// importers exist; the opener reports that nothing was imported.
OSErr ImportAudioFile(const FileSpec*, bool) { return kErrUnimplemented; }
OSErr ImportMovieFile(const FileSpec*) { return kErrUnimplemented; }

// STAND-IN(docs): the imports of the File menu do not exist yet and do
// nothing; an open needs no finishing step until they do.
void ImportAudioCommand() {}
void ImportSysexFile() {}
void ImportLyricsFile() {}
void FinishDocumentOpen() {}

// STAND-IN(docs): program-name files are not read yet; the Program Names
// dialog's Open... finds nothing in them and adds no list.
void ImportProgramNameFile(Handle* names, Handle* events) { *names = *events = 0; }
