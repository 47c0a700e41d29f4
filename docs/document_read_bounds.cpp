// Bounded reading steps shared by the document readers.
#include "docs/document_read_bounds.h"

#include "core/memory_helpers.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "model/current_state.h"
#include "platform/bytes.h"
#include "platform/memory.h"

OSErr NoteDocumentDamage(OSErr code) {
  // The first error wins: a later code is dropped and the caller gets the earlier one back.
  if (gFileError == noErr) gFileError = code;
  return gFileError;
}

uint32_t ReadDocumentLong() {
  uint8_t bytes[4] = {};
  ReadCurrentFile(bytes, 4);
  // A stored 0 looks the same as a failure, so only gFileError tells them apart.
  return gFileError == noErr ? ReadBE32(bytes) : 0;
}

uint16_t ReadDocumentWord() {
  uint8_t bytes[2] = {};
  ReadCurrentFile(bytes, 2);
  // Bytes 03 41 give 833; an error still pending from an earlier step also gives 0.
  return gFileError == noErr ? ReadBE16(bytes) : 0;
}
