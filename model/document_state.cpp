// The open document's state flags.
#include "model/document_state.h"

uint8_t gDocumentDirty = 0;
uint8_t gDocumentReading = 0;
