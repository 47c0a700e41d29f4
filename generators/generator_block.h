// The generator's block in the song document: the working settings record
// with its multi-byte fields big-endian, then the blocks of the two handles
// it holds (the lead data at +86 and the music code at +320), each a
// big-endian length and its bytes, present when the record's word for it
// is not 0. User-interface thread.
#pragma once
#include <cstdint>
#include <vector>

#include "model/section.h"
#include "platform/types.h"

struct GeneratorSettings;

constexpr int32_t kGeneratorLeadDataOffset = 86;
// The lead-data block follows only records of at least this size.
constexpr int32_t kGeneratorLeadDataFrom = 222;

// The working record as a document block, its fields swapped to big-endian
// when swap is set; 0 when out of memory.
Handle WriteGeneratorBlock(bool swap);
// Takes the block read from a document (bytes as the file holds them) into
// the working record and brings it to the current version. A block whose
// counts run past its end is refused with kErrRecordBadSize and the working
// record stays as it was.
OSErr ReadGeneratorBlock(const uint8_t* bytes, int32_t size);
// The document hooks: the block built into *out before a save (one already
// there is replaced), and the one read taken (disposed and cleared once its
// record is loaded; none leaves the working record as it is).
OSErr BuildGeneratorBlock(Handle* out);
OSErr TakeGeneratorBlock(Handle* block);
// Keeps the working record and the current track's own record in step.
// With load, the track's record (as the song file carried it) becomes the
// working record, brought to the current version, with its own lead data
// and music code; a track without one clears the working record's link
// flag. Without load, the working record is written into the track in the
// same file form, the track keeping its own music code; a track without a
// record gets one, not linked. A damaged track record is refused with
// kErrRecordBadSize and nothing changes.
OSErr SyncTrackGeneratorSettings(bool load);
// Gives a track that keeps no settings of its own a copy of the working
// ones (not linked, without the music code); a track with settings keeps
// them. 0 or kErrMemFull.
OSErr GiveTrackGeneratorSettings(Track* track);

// The pieces documents and presets share. A record's 328 bytes as a file
// holds them: at the current version, its handle words 1 when the handle
// is set (else 0), its fields big-endian when swap is set.
std::vector<uint8_t> GeneratorRecordBytes(GeneratorSettings record, bool swap);
// A handle's bytes as a block: a big-endian length, then the bytes (an
// empty block for 0).
void AppendGeneratorHandleBlock(std::vector<uint8_t>* out, Handle h);
// The block at *at inside size bytes as a new handle (0 when empty), *at
// moved past it; false when it runs past the end or memory fails.
bool TakeGeneratorNestedBlock(const uint8_t* bytes, int32_t size, int32_t* at, Handle* out);
