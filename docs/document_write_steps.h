// Steps shared by the document writers: blocks written from converted
// copies (the live records are never converted in place), and the presence
// words that stand in the file for handles: 1 for a block that follows, 0
// for none, never an address, so the same song always gives the same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

// The status of the writer so far: gFileError, else the latched disk-full.
OSErr WriteStatus();
// A block: big-endian u32 count, then the bytes.
OSErr WriteBlockBytes(const std::vector<uint8_t>& bytes);
// The bytes a block holds (empty for 0).
std::vector<uint8_t> HandleBytes(Handle block);
inline uint32_t PresenceWord(Handle block) { return block != 0 ? 1u : 0u; }
// Stores the presence word of the handle kept at `offset` of a record copy.
void StorePresence(std::vector<uint8_t>& record, int32_t offset);
