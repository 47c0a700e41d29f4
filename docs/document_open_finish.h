// The step that ends every open: after a document was read, after the
// outputs file was read into the song, and at start-up (the outputs the
// preferences hold). Racks stored with their owners are played again.
#pragma once

#include <cstdint>

#include "model/document_header.h"

// Every track of every section and every output channel whose rack is held
// in its stored form gets it back live, under a progress window
// ("Finishing…"); then the tracks' program names are refreshed, the
// Plug-Ins window's list built again and the effects window fitted to its
// rack. True when there was such a rack; nothing happens otherwise.
// The racks are stored in the form of storedVersion: a document's own
// version while it is read, the program's for the outputs file and the
// preferences.
bool FinishDocumentOpen(uint16_t storedVersion = kDocumentWrittenVersion);
