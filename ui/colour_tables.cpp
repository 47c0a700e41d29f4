// A converted table keeps the 'clut''s size field as its count, as tables
// already stored by the program do: a 256-entry 'clut' gives a count of 255
// over 117 entries. Every read of an entry is therefore bounded by the
// block, not by the count.
#include "ui/colour_tables.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "ui/colour_hooks.h"
#include "ui/colours.h"
#include "ui/preference_settings.h"

Handle gSchemeColorTable = 0;
TbRGBColor gSchemeColor11{0, 0, 0};

namespace {

constexpr uint16_t kGrowLimit = 116;
const uint8_t kEmptyName[1] = {0};

void PutCount(uint8_t* table, uint16_t count) {
  table[0] = uint8_t(count >> 8);
  table[1] = uint8_t(count);
}

// A table is a resource or, when adding it failed, a plain block.
void ReleaseTable(Handle table) {
  ResType type = 0;
  TbResourceInfoGet(table, nullptr, &type, nullptr);
  if (type != 0) {
    TbResourceRelease(table);
  } else {
    TbHandleDispose(table);
  }
}

// The 'clut' of the id made into a 'KCOL' of the current resource file.
Handle ConvertClut(int16_t id) {
  Handle clut = TbResourceGet(kClutType, id);
  if (clut == 0) return 0;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(clut, &size));
  Handle table = bytes == nullptr ? 0 : NewSchemeColorTableFromClut(bytes, size_t(size));
  TbResourceRelease(clut);
  if (table == 0) return 0;
  TbResourceAdd(table, kSchemeColorType, id, kEmptyName);
  if (TbResourceLastError() == noErr) TbResourceWrite(table);
  return table;
}

}  // namespace

Handle NewSchemeColorTableFromClut(const uint8_t* clut, size_t size) {
  ColorTable colors;
  if (ParseColorTable(clut, size, &colors) != noErr) return 0;
  Handle table = TbHandleNew(kSchemeColorTableBytes);
  if (table == 0) return 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(table));
  PutCount(bytes, colors.size);
  const size_t copied = std::min<size_t>(colors.entries.size(), kSchemeColorCount);
  for (size_t k = 0; k < kSchemeColorCount; ++k) {
    uint8_t* entry = bytes + 2 + 4 * k;
    if (k < copied) {
      const RGBColor& rgb = colors.entries[k].rgb;
      const uint8_t colour[4] = {uint8_t(rgb.red >> 8), uint8_t(rgb.green >> 8), uint8_t(rgb.blue >> 8), 0};
      std::memcpy(entry, colour, 4);
    } else {
      std::memcpy(entry, kSchemeColorFiller, 4);
    }
  }
  return table;
}

uint16_t SchemeColorTableCount(Handle table) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(table, &size));
  if (bytes == nullptr || size < 2) return 0;
  return uint16_t(bytes[0] << 8 | bytes[1]);
}

bool SchemeColorAt(Handle table, int32_t n, TbRGBColor* out) {
  *out = TbRGBColor{0, 0, 0};
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(table, &size));
  if (bytes == nullptr || n < 0 || int64_t(n) * 4 + 6 > size) return false;
  const Rgb8 entry{bytes[2 + 4 * n], bytes[3 + 4 * n], bytes[4 + 4 * n]};
  Rgb8ToRgb16(&entry, out);
  return true;
}

void ReleaseSchemeColorTable() {
  if (gSchemeColorTable != 0) ReleaseTable(gSchemeColorTable);
  gSchemeColorTable = 0;
}

bool LoadSchemeColorTable(int16_t id, bool toSettings) {
  Handle table = TbResourceGet(kSchemeColorType, id);
  if (table == 0) table = ConvertClut(id);
  if (gSchemeColorTable != 0 && gSchemeColorTable != table) {
    ReleaseTable(gSchemeColorTable);
    gSchemeColorTable = 0;
  }
  if (table == 0) return false;
  // A block too short for its count field is no table at all.
  if (TbHandleSize(table) < 2) {
    ReleaseTable(table);
    return false;
  }
  bool grown = false;
  if (SchemeColorTableCount(table) <= kGrowLimit) {
    TbHandleResize(table, kSchemeColorTableBytes);
    if (TbMemoryLastError() != noErr) {
      ReleaseTable(table);
      gSchemeColorTable = 0;
      return false;
    }
    PutCount(static_cast<uint8_t*>(TbHandleDeref(table)), kSchemeColorCount);
    grown = true;
  }
  gSchemeColorTable = table;
  TbHandlePurgeOff(table);
  SchemeColorAt(table, 11, &gSchemeColor11);
  if (toSettings) {
    TbRGBColor first, second;
    SchemeColorAt(table, 30, &first);
    SchemeColorAt(table, 31, &second);
    SetEditorColors(&first, &second);
  }
  return grown;
}

COLORREF SchemeColorRef(int32_t n) {
  TbRGBColor color{0, 0, 0};
  if (gSchemeColorTable == 0 || !SchemeColorAt(gSchemeColorTable, n, &color)) return RGB(0, 0, 0);
  return RGB(uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8));
}
