// STAND-IN(docs): opening files by their type comes with the file-type
// table; until then no type has a routine to open it, which the caller
// shows like any failed open.
#include "docs/file_opening.h"

OSErr OpenOrDeferFile(const FileSpec*) { return kErrUnimplemented; }
