// The open document's header.
#include "model/document_header.h"

DocumentHeader gDocHeader;
uint16_t gProgramVersionWord = 0x751;
