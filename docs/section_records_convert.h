// Section blocks of every document version brought to the current layout.
// A stored block is checked as a whole before anything is moved: its track
// records must each be exactly a fixed size their version can hold plus their
// references, lie inside the block, end exactly at its end and agree with
// its track count.
#pragma once
#include <cstdint>
#include <vector>

#include "model/section.h"
#include "platform/types.h"

// The layout a document version stored sections in.
struct StoredSectionLayout {
  int32_t headerSize;  // 154, 218, 348 or 404
  int32_t trackSize;   // fixed bytes of a track record: 108, 144, 192, 264 or 384
  int32_t refSize;     // bytes of one subsection reference: 4 or 8
  // Versions whose handle words already sit at their current places may
  // also hold track records of the current 384 fixed bytes.
  bool currentTracksToo;
};
StoredSectionLayout StoredSectionLayoutOf(uint16_t version);
// The fixed bytes of a stored track record of `recordSize` bytes with `refs`
// references: the version's own size or, where the layout allows it, the
// current one; 0 when the size fits neither.
int32_t StoredTrackFixedSize(const StoredSectionLayout& layout, int32_t recordSize, int32_t refs);
// The smallest section block a version can store.
int32_t MinimumSectionSize(uint16_t version);
// The smallest subsection block a version can store: its header and one
// track record, both in that version's layout.
int32_t MinimumSubsectionSize(uint16_t version);

// Checks the raw (file order) block of a version: kErrRecordBadSize when a
// track record breaks the rules above.
OSErr CheckStoredTrackRecords(const uint8_t* block, int32_t size, const StoredSectionLayout& layout);
// Checks the raw block, then converts it in place to the current layout in
// memory order (the block may grow). Handle words still hold the file's
// presence words afterwards.
OSErr ConvertSectionFromFile(std::vector<uint8_t>* block, uint16_t version);

// Track fields of older versions, for the current track once its event list
// and drum set are in memory.
void ConvertTrackFields(uint16_t version);
// The meter of sections that keep it packed in byte 49.
void ConvertSectionMeter(Section* section);
