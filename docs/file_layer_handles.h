// Handle helpers of the file layer: growing a block read from a file by
// zeroed bytes, and locking blocks that stay locked for a long time (event
// lists during playback, tables read from a document).
#pragma once
#include <cstdint>

#include "platform/types.h"

// Inserts `count` zero bytes at `offset`; the memory status (nothing shown).
OSErr InsertZeroedBytes(Handle block, int32_t offset, int32_t count);
// Moves the block out of the way of others' growth and locks it.
void LockHandleHigh(Handle block);
