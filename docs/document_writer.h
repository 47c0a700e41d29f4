// Writing the open document into the current file of the stream (the
// caller opens, truncates and closes it): the 352-byte header, the blocks
// its slots announce, the section-slot array, the outputs table, the audio
// file links and every present section. The same song always gives the
// same bytes: no address or handle id reaches the file.
#pragma once
#include "platform/types.h"

// 0, -108 when a memory error was pending after the outputs table, the
// first file status, or the status of a record that cannot be stored (a
// damaged list in memory, a section too large for its size field).
OSErr WriteDocument();
