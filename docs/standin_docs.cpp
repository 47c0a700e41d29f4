// The stand-ins in docs/ for the routines and slots docs/ will own; each
// part says what it answers until then.
#include "docs/import_commands.h"

// STAND-IN(docs): an open needs no finishing step until plug-in racks can
// be rebuilt.
void FinishDocumentOpen() {}
