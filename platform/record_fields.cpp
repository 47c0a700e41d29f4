// One conversion for every stored record kind, driven by its field list.
#include "platform/record_fields.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace {
void Reverse(uint8_t* at, int32_t width) {
  switch (width) {
    case 2:
      SwapField16(at, 0);
      break;
    case 4:
      SwapField32(at, 0);
      break;
    case 8:
      SwapField64(at, 0);
      break;
    default:
      std::reverse(at, at + width);
  }
}
}  // namespace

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
        Reverse(at, field.width);
      }
    }
  }
}
