// One conversion for every stored record kind, driven by its field list.
#include "platform/record_fields.h"

#include <algorithm>
#include <cstring>

void SwapRecordFields(void* record, const RecordLayout& layout) {
  auto* bytes = static_cast<uint8_t*>(record);
  for (int32_t i = 0; i < layout.fieldCount; ++i) {
    const RecordField& field = layout.fields[i];
    if (field.order != FileOrder::kBigEndian && field.order != FileOrder::kZero) continue;
    for (int32_t element = 0; element < field.count; ++element) {
      uint8_t* at = bytes + field.offset + element * field.stride;
      if (field.order == FileOrder::kZero) {
        std::memset(at, 0, field.width);
      } else {
        std::reverse(at, at + field.width);
      }
    }
  }
}
