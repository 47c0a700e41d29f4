// Byte order of the document header. The header is big-endian on disk except
// the editor's note value, which has its own odd stored form (see
// NoteValueToFile). Presence words of the block slots are never converted:
// only zero or non-zero matters to a reader.
#pragma once
#include <cstdint>

#include "model/document_header.h"

// The first 20 bytes: section-slot count, version word, clocks per quarter
// note, current section index. The same call converts in either direction.
void SwapHeaderStart(DocumentHeader* header);
// Bytes 20 to 351: list font size, colour scheme, sync mode, the note value,
// the grid divisions. toFile tells the direction (the note value differs).
void SwapHeaderRest(DocumentHeader* header, bool toFile);

// The note value on disk: its integer part, bytes reversed, read as an
// unsigned number and stored as that number's single-precision float (384
// gives the bytes 00 01 00 4F). The fraction is lost.
float NoteValueToFile(float value);
float NoteValueFromFile(float stored);
