// File > New: the song is emptied into one default section and track, the
// undo history is dropped and the document counts as unchanged.
#pragma once

// With the flag, the outputs are read again from the outputs file.
void NewDocumentCommand(bool readOutputsFile);
