// Byte order of the section block as song documents store it: the 404-byte
// header, the packed track records and the section's companion records
// (conductor list, editor track slots). Every routine converts in place and
// never reaches past the size it is given.
#pragma once
#include <cstdint>

#include "platform/record_fields.h"
#include "platform/types.h"

constexpr int32_t kEditorTrackSlotSize = 44;
constexpr int32_t kEditorTrackSlotCount = 16;
constexpr int32_t kEditorTrackSlotsSize = kEditorTrackSlotSize * kEditorTrackSlotCount;  // 704

// Every field of the section header and of the fixed track bytes, as the
// file holds it (the track's size word is converted by SwapTrackSizeWords).
extern const RecordLayout kSectionHeaderLayout;
extern const RecordLayout kTrackLayout;
// A conductor record, and a key signature, whose value field holds bytes.
extern const RecordLayout kConductorEventLayout;
extern const RecordLayout kKeySignatureEventLayout;

// The 404-byte header; the same call converts in either direction. The
// second half of the undo position word is cleared.
void SwapSectionHeader(void* header);
// The leading s16 size of `count` records packed from `first`. A size below
// 4 or a record past blockSize refuses the whole walk (kErrRecordBadSize)
// before anything is converted. toFile: the sizes are in memory order now.
OSErr SwapTrackSizeWords(uint8_t* block, int32_t blockSize, int32_t first, int32_t count, bool toFile);
// The 384 fixed bytes of one track but its size word (its references stay
// as they are).
void SwapTrackFields(void* track);
// The whole 10-byte records among `bytes`; a key signature keeps its value.
void SwapConductorList(void* list, int32_t bytes);
// The editor track slots a block of `size` bytes holds (at most 16).
void SwapEditorTrackSlots(void* slots, int32_t size);
