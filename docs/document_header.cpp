// The open document's header.
#include "docs/document_header.h"

DocumentHeader gDocHeader;
uint16_t gProgramVersionWord = 0x751;
