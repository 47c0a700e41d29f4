// The open document's header.
#include "docs/document_header.h"

DocumentHeader gDocHeader;
