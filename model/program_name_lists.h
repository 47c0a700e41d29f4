// Freeing program-name lists (128-byte entries, each with the handle of its
// names).
#pragma once
#include "platform/types.h"

// Frees every entry, and the block with dispose (else it is emptied).
void FreeProgramNameList(Handle* list, bool dispose);
