// The step that ends every open: after a document was read, after the
// outputs file was read into the song, and at start-up (the outputs the
// preferences hold). Racks stored with their owners are played again.
#pragma once

#include <cstdint>

#include "model/document_header.h"

// Every track of every section and every output channel whose rack is held
// in its stored form gets it back live; true when there was such a rack.
// The racks are stored in the form of storedVersion: a document's own
// version while it is read, the program's for the outputs file and the
// preferences.
bool FinishDocumentOpen(uint16_t storedVersion = kDocumentWrittenVersion);
