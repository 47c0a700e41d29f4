// What happens when a document's audio file cannot be found.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The missing-file question for the file of `alias` (kind and reason say
// what it is and why it cannot be opened), under the answer remembered for
// the document being read (*answers: 0 ask, 1 ignore all, 2 unlink all, 3
// search all). 0 when the file was found (the alias then names it), -43
// when it stays missing (an unlinked file's alias is disposed and cleared).
OSErr AskForMissingFile(const char* searchFolder, Handle* alias, ConstStringPtr kind, ConstStringPtr reason,
                        uint8_t* answers);
