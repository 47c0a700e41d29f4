// Whether the open document has unsaved changes, and whether it is being
// read (model operations then leave playback and the play section alone).
#pragma once
#include <cstdint>

extern uint8_t gDocumentDirty;
extern uint8_t gDocumentReading;
