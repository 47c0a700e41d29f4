// Byte order of a track's event list as the song document and the 'TRKD'
// resources store it (big-endian) and as memory holds it (native).
// Invariant: a list is either converted whole or not touched at all.
#pragma once
#include <cstdint>

#include "platform/record_fields.h"
#include "platform/types.h"

// Every field of the record of each kind nibble (none for kind 0; for SysEx
// the head up to the message), and of the tail that ends a SysEx record.
extern const RecordLayout* const kEventLayouts[16];
extern const RecordLayout kSysexTailLayout;

// The directions of a conversion.
constexpr uint8_t kFromFile = 0;
constexpr uint8_t kToFile = 1;

// Converts the event list in place: direction kFromFile from file order,
// kToFile to file order. Each record by the layout of its kind, a SysEx record's tail by its
// own: the time; SysEx: its size, its message length and the size again
// after the message; subsection: the reference word and the low length;
// note: the duration. The walk stops at the record whose time is 0 or at the
// end of the data. A record that runs past byteSize gives kErrRecordTooShort,
// an unknown kind or a SysEx record too small for its data kErrRecordBadSize;
// the list is then left unconverted. The version of the file the list came
// from is accepted for the callers' sake: every version stores these fields
// alike.
OSErr SwapEventList(void* list, int32_t byteSize, uint8_t direction, int16_t version);
// SwapEventList from file order that also tells where the walk ended:
// *endOffset receives the offset of the end record, or byteSize when the
// data ended without one. The measure of each record is stricter than
// CheckEventList's, so the records before the end record need no further
// check. The version, as for SwapEventList, changes nothing.
OSErr ConvertEventListFromFile(void* list, int32_t byteSize, int16_t version, int32_t* endOffset);
