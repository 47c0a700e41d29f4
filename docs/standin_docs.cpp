// STAND-IN(docs): audio files and movies cannot be imported until their
// importers exist; the opener reports that nothing was imported.
#include "docs/media_import.h"

OSErr ImportAudioFile(const FileSpec*, bool) { return kErrUnimplemented; }
OSErr ImportMovieFile(const FileSpec*) { return kErrUnimplemented; }
