// The open document's header and state flags.
#include "model/document_header.h"

DocumentHeader gDocHeader;
uint16_t gProgramVersionWord = 0x751;
uint8_t gDocumentDirty = 0;
uint8_t gDocumentReading = 0;
