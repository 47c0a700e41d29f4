// How stored records keep their fields on disk. A record kind lists every
// field of its declaration once, in order, with offsetof and sizeof taken
// from the declaration and the way the file holds the field; one routine
// converts any record between memory and file order by that list. A list
// covers its record byte for byte, so a field added to a declaration and
// left out of the list shows up as a gap (the record tests check every list).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

enum class FileOrder : uint8_t {
  kBytes,      // bytes and byte strings, as held
  kBigEndian,  // a number whose bytes the file holds reversed
  kAsHeld,     // a number the file keeps in memory order: run-time values,
               // handles and pointers (replaced by their own steps), and the
               // few words the format never converted
  kZero,       // written and read as zero
  kSizeWord,   // big-endian, but converted by the walk over packed records,
               // which needs it before the record itself
};

struct RecordField {
  uint16_t offset;  // of the first element
  uint16_t width;   // bytes of one element
  uint16_t count;   // elements
  uint16_t stride;  // bytes from one element to the next
  FileOrder order;
};

struct RecordLayout {
  const RecordField* fields;
  int32_t fieldCount;
  int32_t size;  // bytes the fields cover
};

template <size_t N>
constexpr RecordLayout LayoutOf(const RecordField (&fields)[N], size_t size) {
  return {fields, int32_t(N), int32_t(size)};
}

template <typename Member>
using RecordElement = std::remove_all_extents_t<Member>;

// The field `member` of Record: one value, or an array of values.
#define RECORD_FIELD(Record, member, order)                                                   \
  RecordField{uint16_t(offsetof(Record, member)),                                             \
              uint16_t(sizeof(RecordElement<decltype(Record::member)>)),                      \
              uint16_t(sizeof(Record::member) / sizeof(RecordElement<decltype(Record::member)>)), \
              uint16_t(sizeof(RecordElement<decltype(Record::member)>)), FileOrder::order}
// The field `member` of every element of the array of records `array`.
#define RECORD_FIELD_OF_EACH(Record, array, member, order)                                        \
  RecordField{uint16_t(offsetof(Record, array) + offsetof(RecordElement<decltype(Record::array)>, member)), \
              uint16_t(sizeof(RecordElement<decltype(Record::array)>::member)),                       \
              uint16_t(sizeof(Record::array) / sizeof(RecordElement<decltype(Record::array)>)),       \
              uint16_t(sizeof(RecordElement<decltype(Record::array)>)), FileOrder::order}

// Converts the record in place: big-endian fields are reversed, zero fields
// cleared, and nothing else is touched, so only those fields need lie inside
// the record (a marker's name may be shorter than its declaration). The same
// call converts in either direction.
void SwapRecordFields(void* record, const RecordLayout& layout);
