// STAND-IN(imports): the imports of the File menu do not exist yet and do
// nothing; an open needs no finishing step until they do.
#include "docs/import_commands.h"

void ImportAudioCommand() {}
void ImportSysexFile() {}
void ImportLyricsFile() {}
void FinishDocumentOpen() {}
