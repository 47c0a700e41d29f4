// Parsing the classic resource records. Each parser reads through one
// bounded reader and fills a local record, which reaches the caller only when
// the whole resource was read: a damaged one leaves the caller's record as
// it was. Fixed heads are copied as stored and converted by their field list.
#include "platform/resource_records.h"

#include <cstring>
#include <set>
#include <utility>

#include "platform/bytes.h"
#include "platform/record_fields.h"

namespace {

// The four sides of a rectangle, each a big-endian 16-bit value.
#define RECT_FIELD(Record, member) \
  RecordField { uint16_t(offsetof(Record, member)), 2, 4, 2, FileOrder::kBigEndian }

// The fixed heads as stored: packed to 2 bytes, as the files are. The
// records handed out are copied from them with their natural alignment.
#pragma pack(push, 2)
struct StoredWindowHead {
  // Stored offsets run bounds 0, procId 8, visible 10, goAway 12, refCon 14. Natural alignment
  // would push refCon to 16, which is why the packing is needed.
  Rect bounds;
  int16_t procId;
  uint8_t visible;
  // The fillers pad the one-byte flags to two bytes. They are read with the head and then dropped.
  uint8_t visibleFiller;
  uint8_t goAway;
  uint8_t goAwayFiller;
  int32_t refCon;
};
struct StoredControlHead {
  Rect bounds;
  int16_t value;
  uint8_t visible;
  uint8_t visibleFiller;
  int16_t maximum;
  int16_t minimum;
  int16_t procId;
  // At offset 18 as stored; unpacked it would move to 20 and the head would no longer be 22 bytes.
  int32_t refCon;
};
struct StoredMenuHead {
  int16_t menuId;
  int16_t width;
  int16_t height;
  int16_t procId;
  int16_t procFiller;
  // Five 16-bit values put this at offset 10. MenuItemEnabled reads it bit by bit.
  uint32_t enableFlags;
};
// Used for both pixel patterns and colour icons, at whatever offset the caller has placed the
// reader.
struct StoredPixMap {
  uint32_t baseAddr;
  uint16_t rowBytes;
  Rect bounds;
  int16_t version;
  int16_t packType;
  int32_t packSize;
  int32_t hRes;
  int32_t vRes;
  int16_t pixelType;
  int16_t pixelSize;
  int16_t cmpCount;
  int16_t cmpSize;
  int32_t planeBytes;
  // In a pixel pattern this is the colour table's offset from the start of the resource. A colour
  // icon's table is found by position instead.
  uint32_t colorTable;
  uint32_t reserved;
};
struct StoredBitMap {
  uint32_t baseAddr;
  uint16_t rowBytes;
  Rect bounds;
};
struct StoredPixPat {
  int16_t patType;
  uint32_t patMap;  // offsets within the resource
  uint32_t patData;
  uint32_t patXData;
  int16_t patXValid;
  uint32_t patXMap;
  uint8_t pat1Data[8];
};
#pragma pack(pop)
// Head copies exactly this many bytes from the resource, so a change of packing or field type that
// altered a size would misplace whatever follows the head.
static_assert(sizeof(StoredWindowHead) == 18 && sizeof(StoredControlHead) == 22 && sizeof(StoredMenuHead) == 14);
static_assert(sizeof(StoredPixMap) == 50 && sizeof(StoredBitMap) == 14 && sizeof(StoredPixPat) == 28);
// A colour icon's head: its pixel map, two bitmaps and a handle.
constexpr uint64_t kColorIconHeadBytes = sizeof(StoredPixMap) + 2 * sizeof(StoredBitMap) + 4;

// Single bytes have no order to convert, so the flags and fillers are copied as kBytes while the
// wider fields are big-endian.
const RecordField kWindowFields[] = {
    RECT_FIELD(StoredWindowHead, bounds),
    RECORD_FIELD(StoredWindowHead, procId, kBigEndian),
    RECORD_FIELD(StoredWindowHead, visible, kBytes),
    RECORD_FIELD(StoredWindowHead, visibleFiller, kBytes),
    RECORD_FIELD(StoredWindowHead, goAway, kBytes),
    RECORD_FIELD(StoredWindowHead, goAwayFiller, kBytes),
    RECORD_FIELD(StoredWindowHead, refCon, kBigEndian),
};
const RecordLayout kWindowLayout = LayoutOf(kWindowFields, sizeof(StoredWindowHead));

const RecordField kControlFields[] = {
    RECT_FIELD(StoredControlHead, bounds),
    RECORD_FIELD(StoredControlHead, value, kBigEndian),
    RECORD_FIELD(StoredControlHead, visible, kBytes),
    RECORD_FIELD(StoredControlHead, visibleFiller, kBytes),
    RECORD_FIELD(StoredControlHead, maximum, kBigEndian),
    RECORD_FIELD(StoredControlHead, minimum, kBigEndian),
    RECORD_FIELD(StoredControlHead, procId, kBigEndian),
    RECORD_FIELD(StoredControlHead, refCon, kBigEndian),
};
const RecordLayout kControlLayout = LayoutOf(kControlFields, sizeof(StoredControlHead));

const RecordField kMenuFields[] = {
    RECORD_FIELD(StoredMenuHead, menuId, kBigEndian),     RECORD_FIELD(StoredMenuHead, width, kBigEndian),
    RECORD_FIELD(StoredMenuHead, height, kBigEndian),     RECORD_FIELD(StoredMenuHead, procId, kBigEndian),
    RECORD_FIELD(StoredMenuHead, procFiller, kBigEndian), RECORD_FIELD(StoredMenuHead, enableFlags, kBigEndian),
};
const RecordLayout kMenuLayout = LayoutOf(kMenuFields, sizeof(StoredMenuHead));

// Needs no packing: the 32-bit seed comes first and two 16-bit values follow, so there is no
// padding in its 8 bytes.
struct ColorTableHead {
  uint32_t seed;
  uint16_t flags;
  uint16_t size;
};
const RecordField kColorTableFields[] = {
    RECORD_FIELD(ColorTableHead, seed, kBigEndian),
    RECORD_FIELD(ColorTableHead, flags, kBigEndian),
    RECORD_FIELD(ColorTableHead, size, kBigEndian),
};
const RecordLayout kColorTableLayout = LayoutOf(kColorTableFields, sizeof(ColorTableHead));

// ColorSpec is read straight into the record handed out, with no stored twin, so its memory layout
// has to match the file's. The colour is three 16-bit values.
const RecordField kColorSpecFields[] = {
    RECORD_FIELD(ColorSpec, value, kBigEndian),
    RecordField{uint16_t(offsetof(ColorSpec, rgb)), 2, 3, 2, FileOrder::kBigEndian},
};
const RecordLayout kColorSpecLayout = LayoutOf(kColorSpecFields, sizeof(ColorSpec));

// The base address and the reserved field are marked kZero rather than converted; neither is
// passed on by ReadPixMap.
const RecordField kPixMapFields[] = {
    RECORD_FIELD(StoredPixMap, baseAddr, kZero),        RECORD_FIELD(StoredPixMap, rowBytes, kBigEndian),
    RECT_FIELD(StoredPixMap, bounds),                   RECORD_FIELD(StoredPixMap, version, kBigEndian),
    RECORD_FIELD(StoredPixMap, packType, kBigEndian),   RECORD_FIELD(StoredPixMap, packSize, kBigEndian),
    RECORD_FIELD(StoredPixMap, hRes, kBigEndian),       RECORD_FIELD(StoredPixMap, vRes, kBigEndian),
    RECORD_FIELD(StoredPixMap, pixelType, kBigEndian),  RECORD_FIELD(StoredPixMap, pixelSize, kBigEndian),
    RECORD_FIELD(StoredPixMap, cmpCount, kBigEndian),   RECORD_FIELD(StoredPixMap, cmpSize, kBigEndian),
    RECORD_FIELD(StoredPixMap, planeBytes, kBigEndian), RECORD_FIELD(StoredPixMap, colorTable, kBigEndian),
    RECORD_FIELD(StoredPixMap, reserved, kZero),
};
const RecordLayout kPixMapLayout = LayoutOf(kPixMapFields, sizeof(StoredPixMap));

const RecordField kBitMapFields[] = {
    RECORD_FIELD(StoredBitMap, baseAddr, kZero),
    RECORD_FIELD(StoredBitMap, rowBytes, kBigEndian),
    RECT_FIELD(StoredBitMap, bounds),
};
const RecordLayout kBitMapLayout = LayoutOf(kBitMapFields, sizeof(StoredBitMap));

// The 8-byte pattern is a row of plain bytes and keeps its stored order.
const RecordField kPixPatFields[] = {
    RECORD_FIELD(StoredPixPat, patType, kBigEndian),   RECORD_FIELD(StoredPixPat, patMap, kBigEndian),
    RECORD_FIELD(StoredPixPat, patData, kBigEndian),   RECORD_FIELD(StoredPixPat, patXData, kBigEndian),
    RECORD_FIELD(StoredPixPat, patXValid, kBigEndian), RECORD_FIELD(StoredPixPat, patXMap, kBigEndian),
    RECORD_FIELD(StoredPixPat, pat1Data, kBytes),
};
const RecordLayout kPixPatLayout = LayoutOf(kPixPatFields, sizeof(StoredPixPat));

// Like ColorSpec, CursorTemplate serves as its own stored form, so adding or reordering members
// there changes what is read from the file.
const RecordField kCursorFields[] = {
    RECORD_FIELD(CursorTemplate, data, kBigEndian),
    RECORD_FIELD(CursorTemplate, mask, kBigEndian),
    RECORD_FIELD(CursorTemplate, hotSpot.v, kBigEndian),
    RECORD_FIELD(CursorTemplate, hotSpot.h, kBigEndian),
};
const RecordLayout kCursorLayout = LayoutOf(kCursorFields, sizeof(CursorTemplate));

// Nothing here is wider than 16 bits, so even outside the packed section the head is 14 bytes
// without padding.
struct DialogItemHead {
  uint16_t item;
  uint8_t kind;
  uint8_t flags;
  Rect bounds;
  int16_t resourceId;
};
const RecordField kDialogItemFields[] = {
    RECORD_FIELD(DialogItemHead, item, kBigEndian),
    RECORD_FIELD(DialogItemHead, kind, kBytes),
    RECORD_FIELD(DialogItemHead, flags, kBytes),
    RECT_FIELD(DialogItemHead, bounds),
    RECORD_FIELD(DialogItemHead, resourceId, kBigEndian),
};
const RecordLayout kDialogItemLayout = LayoutOf(kDialogItemFields, sizeof(DialogItemHead));

// Reads forward through the resource, never past its size.
class ByteReader {
 public:
  // Null data counts as an empty resource whatever size is passed, so later reads fail by the
  // ordinary bounds check.
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  // Cannot wrap below zero, because Seek and Take both keep at_ no greater than size_.
  size_t Left() const { return size_ - at_; }
  size_t Size() const { return size_; }

  bool Seek(uint64_t offset) {
    // An offset equal to the size is allowed: it is the empty position at the end, where a
    // zero-length span may still lie.
    if (offset > size_) return false;
    at_ = size_t(offset);
    return true;
  }
  bool Take(void* out, size_t n) {
    // On a short read neither the output nor the position changes.
    if (n > Left()) return false;
    if (n > 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return true;
  }
  // The comparison comes first so that at_ + n cannot overflow for a huge n.
  bool Skip(uint64_t n) { return n <= Left() && Seek(at_ + n); }
  bool Byte(uint8_t* out) { return Take(out, 1); }
  // Big-endian: bytes 01 00 give 256, where LittleWord gives 1.
  bool Word(uint16_t* out) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    *out = ReadBE16(b);
    return true;
  }
  bool LittleWord(uint16_t* out) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    *out = uint16_t(b[0] | b[1] << 8);
    return true;
  }
  bool LittleLong(uint32_t* out) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  // A length-prefixed string into a Str255.
  bool PString(StringPtr out) {
    // The length is a single byte, so at most 255 characters follow it and together they fill the
    // 256 bytes of a Str255. The text goes after the length slot, which is set only once the text
    // has been read.
    uint8_t length = 0;
    if (!Byte(&length) || !Take(out + 1, length)) return false;
    out[0] = length;
    return true;
  }
  // A fixed head as stored, converted to memory order by its field list.
  bool Head(void* out, const RecordLayout& layout) {
    // The caller's record must be at least layout.size bytes, since the copy is made before any
    // field is converted.
    if (!Take(out, size_t(layout.size))) return false;
    SwapRecordFields(out, layout);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Records that are read to their end leave nothing over.
OSErr Finished(const ByteReader& reader) { return reader.Left() == 0 ? noErr : kErrRecordBadSize; }

// A list of menu items: a count, then each item, a submenu followed by its
// own list.
OSErr ReadMenuBarItems(ByteReader& reader, int depth, std::vector<MenuBarItem>* out) {
  // The depth limit bounds the recursion on nested submenus. The top list is depth 0, so a list at
  // kMenuBarMaxDepth is still read and one deeper is refused.
  if (depth > kMenuBarMaxDepth) return kErrResourceBadFormat;
  uint16_t count = 0;
  if (!reader.Word(&count)) return kErrRecordTooShort;
  // The count is not checked in advance. Items are appended as they are read, so an inflated count
  // runs into the end of the data instead of reserving room for it.
  for (uint16_t i = 0; i < count; ++i) {
    MenuBarItem item;
    if (!reader.Byte(&item.kind) || !reader.Byte(&item.flags) || !reader.Word(&item.command) ||
        !reader.Byte(&item.key) || !reader.Byte(&item.mark) || !reader.PString(item.text))
      return kErrRecordTooShort;
    // A range test, so kMenuBarCommand and kMenuBarSubmenu must stay the lowest and highest kinds.
    if (item.kind < kMenuBarCommand || item.kind > kMenuBarSubmenu) return kErrResourceBadFormat;
    // A submenu's own list follows its text directly, so it has to be consumed here before the
    // next sibling can be read.
    if (item.kind == kMenuBarSubmenu)
      if (OSErr status = ReadMenuBarItems(reader, depth + 1, &item.items)) return status;
    out->push_back(std::move(item));
  }
  return noErr;
}

// Leaves the reader just past the last entry, which ParseColorIcon relies on to find its pixels.
// Whether bytes may follow is for the caller to decide.
OSErr ReadColorTable(ByteReader& reader, ColorTable* out) {
  ColorTableHead head;
  if (!reader.Head(&head, kColorTableLayout)) return kErrRecordTooShort;
  // The stored size is the count less one, so 0xFFFF is an empty table.
  uint32_t count = (uint32_t(head.size) + 1) & 0xFFFF;
  // Refuses a count the data cannot hold before allocating. A stored size of 7 means 8 entries,
  // and all 8 must fit in what is left.
  if (uint64_t(count) * sizeof(ColorSpec) > reader.Left()) return kErrRecordTooShort;
  out->seed = head.seed;
  out->flags = head.flags;
  out->size = head.size;
  out->entries.resize(count);
  // The result can be ignored, because the check above has already shown that the entries fit.
  for (ColorSpec& entry : out->entries) reader.Head(&entry, kColorSpecLayout);
  return noErr;
}

// Computed in 64 bits and signed: sides of -32768 and 32767 give 65535, and an upside-down
// rectangle gives a negative value the callers can refuse.
int64_t Height(const Rect& r) { return int64_t(r.bottom) - r.top; }
int64_t Width(const Rect& r) { return int64_t(r.right) - r.left; }

// A depth outside this list would make the row arithmetic in PixelBytes meaningless.
bool ValidPixelSize(int16_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
}

// The pixel rows a map's bounds, depth and row bytes describe; false when
// the rows cannot hold the width or the bounds are upside down.
bool PixelBytes(const PixMapInfo& map, uint64_t* bytes) {
  // The row size is the low 14 bits and the top two are flags: 0x8010 means 16 bytes a row. The
  // most a map can ask for is 16383 * 65535 bytes, which still fits the 32-bit length of a span.
  uint32_t rowBytes = map.rowBytes & 0x3FFF;
  if (Height(map.bounds) < 0 || Width(map.bounds) < 0 || !ValidPixelSize(map.pixelSize)) return false;
  // Compared in bits so that a partly used last byte counts: 33 pixels at 4 bits need 132 bits, so
  // 16 bytes (128 bits) are too few and 17 suffice.
  if (uint64_t(rowBytes) * 8 < uint64_t(Width(map.bounds)) * uint64_t(map.pixelSize)) return false;
  *bytes = uint64_t(rowBytes) * uint64_t(Height(map.bounds));
  return true;
}

// The same for a one-bit map; row bytes 0 means no image at all.
bool BitBytes(const BitMapInfo& map, uint64_t* bytes) {
  uint32_t rowBytes = map.rowBytes & 0x3FFF;
  // Tested ahead of the bounds, so an absent image is accepted whatever its rectangle says.
  if (rowBytes == 0) {
    *bytes = 0;
    return true;
  }
  if (Height(map.bounds) < 0 || Width(map.bounds) < 0) return false;
  if (uint64_t(rowBytes) * 8 < uint64_t(Width(map.bounds))) return false;
  *bytes = uint64_t(rowBytes) * uint64_t(Height(map.bounds));
  return true;
}

// Fills PixMapInfo by position, so the order of values here must follow the order of its members.
bool ReadPixMap(ByteReader& reader, PixMapInfo* out) {
  StoredPixMap m;
  if (!reader.Head(&m, kPixMapLayout)) return false;
  *out = {m.rowBytes, m.bounds,    m.version, m.packType, m.packSize,   m.hRes,      m.vRes,
          m.pixelType, m.pixelSize, m.cmpCount, m.cmpSize, m.planeBytes, m.colorTable};
  return true;
}

// Keeps the row bytes and bounds and leaves out the stored base address.
bool ReadBitMap(ByteReader& reader, BitMapInfo* out) {
  StoredBitMap m;
  if (!reader.Head(&m, kBitMapLayout)) return false;
  *out = {m.rowBytes, m.bounds};
  return true;
}

// A run of `bytes` at the reader's position, which it then passes.
bool TakeSpan(ByteReader& reader, uint64_t offset, uint64_t bytes, ResourceSpan* span) {
  // The offset counts from the start of the resource, not from the current position. Seek checks
  // the start and Skip the end; the span is set only when both lie inside.
  if (!reader.Seek(offset) || !reader.Skip(bytes)) return false;
  *span = {uint32_t(offset), uint32_t(bytes)};
  return true;
}

}  // namespace

// Positions count from 1, and positions 1 to 31 have a bit each. With flags 0xFFFFFFFB bit 2 is
// clear, so item 2 is disabled. Later items have no bit and are always enabled, which also keeps
// the shift below the width of the flags.
bool MenuItemEnabled(const MenuTemplate& menu, int position) {
  if (position < 1) return false;
  if (position > 31) return true;
  return (menu.enableFlags >> position) & 1;
}

OSErr ParseWindowTemplate(const uint8_t* data, size_t size, WindowTemplate* out) {
  ByteReader reader(data, size);
  StoredWindowHead head;
  WindowTemplate window;
  // The title follows the 18-byte head directly, so a five-letter title makes a resource of 18 + 1
  // + 5 = 24 bytes.
  if (!reader.Head(&head, kWindowLayout) || !reader.PString(window.title)) return kErrRecordTooShort;
  // The size must match exactly; a single byte beyond the title rejects the window.
  if (OSErr status = Finished(reader)) return status;
  window.bounds = head.bounds;
  window.procId = head.procId;
  // Any nonzero byte counts as true, not just 1.
  window.visible = head.visible != 0;
  window.goAway = head.goAway != 0;
  window.refCon = head.refCon;
  *out = window;
  return noErr;
}

OSErr ParseControlTemplate(const uint8_t* data, size_t size, ControlTemplate* out) {
  ByteReader reader(data, size);
  StoredControlHead head;
  ControlTemplate control;
  // Same shape as a window: the 22-byte head, then the title and nothing more.
  if (!reader.Head(&head, kControlLayout) || !reader.PString(control.title)) return kErrRecordTooShort;
  if (OSErr status = Finished(reader)) return status;
  control.bounds = head.bounds;
  control.value = head.value;
  control.visible = head.visible != 0;
  control.maximum = head.maximum;
  control.minimum = head.minimum;
  control.procId = head.procId;
  control.refCon = head.refCon;
  *out = control;
  return noErr;
}

OSErr ParseMenuTemplate(const uint8_t* data, size_t size, MenuTemplate* out) {
  ByteReader reader(data, size);
  StoredMenuHead head;
  MenuTemplate menu;
  // The items start right after the title, whose length varies, so they can only be reached by
  // reading on from here.
  if (!reader.Head(&head, kMenuLayout) || !reader.PString(menu.title)) return kErrRecordTooShort;
  menu.menuId = head.menuId;
  menu.width = head.width;
  menu.height = head.height;
  menu.procId = head.procId;
  menu.enableFlags = head.enableFlags;
  // Items run to an empty text, which ends the list.
  for (;;) {
    MenuItemTemplate item;
    if (!reader.PString(item.text)) return kErrRecordTooShort;
    // The end mark is a lone zero byte with no icon, key, mark or style after it, so the loop must
    // leave before reading those four. An item "Open" takes 1 + 4 + 4 = 9 bytes.
    if (item.text[0] == 0) break;
    if (!reader.Byte(&item.icon) || !reader.Byte(&item.key) || !reader.Byte(&item.mark) ||
        !reader.Byte(&item.style))
      return kErrRecordTooShort;
    menu.items.push_back(item);
  }
  // Bytes after the end mark make the whole menu invalid.
  if (OSErr status = Finished(reader)) return status;
  *out = std::move(menu);
  return noErr;
}

OSErr ParseColorTable(const uint8_t* data, size_t size, ColorTable* out) {
  ByteReader reader(data, size);
  ColorTable table;
  if (OSErr status = ReadColorTable(reader, &table)) return status;
  // A table that is a resource of its own must end with its last entry; one embedded in a pattern
  // or icon is read without this check.
  if (OSErr status = Finished(reader)) return status;
  *out = std::move(table);
  return noErr;
}

OSErr ParseSchemeColorTable(const uint8_t* data, size_t size, SchemeColorTable* out) {
  ByteReader reader(data, size);
  SchemeColorTable table;
  if (!reader.Word(&table.count)) return kErrRecordTooShort;
  // Keeps a damaged count from sizing the vector beyond what the data can fill, and makes the
  // unchecked reads below sound.
  if (uint64_t(table.count) * sizeof(SchemeColor) > reader.Left()) return kErrRecordTooShort;
  table.entries.resize(table.count);
  // Entries are copied as stored with no conversion, so SchemeColor must have the same size and
  // byte layout as in the resource.
  for (SchemeColor& entry : table.entries) reader.Take(&entry, sizeof entry);
  // A table grown in place keeps the bytes after its count, so no end check.
  *out = std::move(table);
  return noErr;
}

OSErr ParsePixelPattern(const uint8_t* data, size_t size, PixelPattern* out) {
  ByteReader reader(data, size);
  StoredPixPat head;
  // Cleared on creation, because a type 0 pattern leaves the map, pixels and colours untouched.
  PixelPattern pattern{};
  if (!reader.Head(&head, kPixPatLayout)) return kErrRecordTooShort;
  pattern.patType = head.patType;
  std::memcpy(pattern.pattern1, head.pat1Data, sizeof pattern.pattern1);
  // Type 0 has just the 8-byte pattern, so its offsets are neither checked nor followed.
  if (head.patType == 0) {
    *out = std::move(pattern);
    return noErr;
  }
  if (head.patType != 1 && head.patType != 2) return kErrResourceBadFormat;
  // The parts are found by offset; none may lie inside the head.
  if (head.patMap < sizeof head || head.patData < sizeof head) return kErrResourceBadFormat;
  if (!reader.Seek(head.patMap) || !ReadPixMap(reader, &pattern.map)) return kErrRecordTooShort;
  uint64_t pixelBytes = 0;
  // The colour table's offset is stored in the pixel map, so it can be checked only after the map
  // has been read. The pixel data's length is derived from the same map.
  if (!PixelBytes(pattern.map, &pixelBytes) || pattern.map.colorTable < sizeof head) return kErrResourceBadFormat;
  if (!TakeSpan(reader, head.patData, pixelBytes, &pattern.pixels)) return kErrRecordTooShort;
  if (!reader.Seek(pattern.map.colorTable)) return kErrRecordTooShort;
  // Parts may lie in any order, so the reader's final position says nothing about the resource's
  // end and Finished is not asked.
  if (OSErr status = ReadColorTable(reader, &pattern.colors)) return status;
  *out = std::move(pattern);
  return noErr;
}

OSErr ParseColorIcon(const uint8_t* data, size_t size, ColorIcon* out) {
  ByteReader reader(data, size);
  ColorIcon icon{};
  // The head ends with the image's handle, meaningless on disk.
  if (!ReadPixMap(reader, &icon.map) || !ReadBitMap(reader, &icon.maskMap) ||
      !ReadBitMap(reader, &icon.bitmapMap) || !reader.Skip(4))
    return kErrRecordTooShort;
  // All three sizes are worked out from the head before any part is located, since each part's
  // place depends on the lengths of those before it.
  uint64_t pixelBytes = 0, maskBytes = 0, bitmapBytes = 0;
  if (!PixelBytes(icon.map, &pixelBytes) || !BitBytes(icon.maskMap, &maskBytes) ||
      !BitBytes(icon.bitmapMap, &bitmapBytes))
    return kErrResourceBadFormat;
  // The parts follow the head one after another.
  if (!TakeSpan(reader, kColorIconHeadBytes, maskBytes, &icon.mask)) return kErrRecordTooShort;
  // The head takes 50 + 2 * 14 + 4 = 82 bytes. With 128 bytes each for mask and bitmap, the mask
  // starts at 82, the bitmap at 210 and the colour table at 338.
  if (!TakeSpan(reader, kColorIconHeadBytes + maskBytes, bitmapBytes, &icon.bitmap)) return kErrRecordTooShort;
  if (OSErr status = ReadColorTable(reader, &icon.colors)) return status;
  // Size less what is left is the current position, just past the colour table. The pixels come
  // last because the table's length is known only once it has been read.
  if (!TakeSpan(reader, reader.Size() - reader.Left(), pixelBytes, &icon.pixels)) return kErrRecordTooShort;
  // The pixels must run exactly to the end of the resource.
  if (OSErr status = Finished(reader)) return status;
  *out = std::move(icon);
  return noErr;
}

OSErr ParsePictureHeader(const uint8_t* data, size_t size, PictureHeader* out) {
  ByteReader reader(data, size);
  PictureHeader header;
  // Read as unsigned words and cast to signed below, so 0xFFF6 becomes -10.
  uint16_t sides[4];
  // Only the first 10 bytes, the size and four sides, are read. Whatever follows is left alone, so
  // there is no end check.
  if (!reader.Word(&header.size)) return kErrRecordTooShort;
  for (uint16_t& side : sides)
    if (!reader.Word(&side)) return kErrRecordTooShort;
  header.frame = {int16_t(sides[0]), int16_t(sides[1]), int16_t(sides[2]), int16_t(sides[3])};
  *out = header;
  return noErr;
}

OSErr ParseStylePictureMarker(const uint8_t* data, size_t size, StylePictureMarker* out) {
  ByteReader reader(data, size);
  StylePictureMarker marker;
  // The marker is written in memory order by the program itself.
  if (!reader.Take(&marker, sizeof marker)) return kErrRecordTooShort;
  if (OSErr status = Finished(reader)) return status;
  // The tag is compared without conversion, in keeping with a marker stored in memory order. Zero
  // width or height is accepted, negative is not.
  if (marker.tag != kStylePictureTag || marker.width < 0 || marker.height < 0) return kErrResourceBadFormat;
  *out = marker;
  return noErr;
}

OSErr ParseCursorTemplate(const uint8_t* data, size_t size, CursorTemplate* out) {
  ByteReader reader(data, size);
  CursorTemplate cursor;
  // Converted in place in the local record, so a failure further down still leaves the caller's
  // cursor as it was.
  if (!reader.Head(&cursor, kCursorLayout)) return kErrRecordTooShort;
  if (OSErr status = Finished(reader)) return status;
  // The hot spot must fall on the 16 by 16 image, so 0 to 15 is valid in both directions.
  if (cursor.hotSpot.v < 0 || cursor.hotSpot.v > 15 || cursor.hotSpot.h < 0 || cursor.hotSpot.h > 15)
    return kErrResourceBadFormat;
  *out = cursor;
  return noErr;
}

OSErr ParseIconDirectory(const uint8_t* data, size_t size, IconDirectory* out) {
  // The directory keeps the little-endian order of its own format.
  constexpr uint64_t kHeadBytes = 6, kEntryBytes = 16;
  ByteReader reader(data, size);
  IconDirectory directory;
  uint16_t reserved = 0, count = 0;
  if (!reader.LittleWord(&reserved) || !reader.LittleWord(&directory.type) || !reader.LittleWord(&count))
    return kErrRecordTooShort;
  // An empty directory is refused along with a nonzero reserved word or an unknown type.
  if (reserved != 0 || count == 0 ||
      (directory.type != kIconDirectoryIcons && directory.type != kIconDirectoryCursors))
    return kErrResourceBadFormat;
  // All entries must be present before any is read. The product is made in 64 bits, so the largest
  // count cannot overflow it.
  if (count * kEntryBytes > reader.Left()) return kErrRecordTooShort;
  // The first offset an image may have: two entries give 6 + 2 * 16 = 38, and anything lower would
  // overlap the directory itself.
  const uint64_t imagesStart = kHeadBytes + count * kEntryBytes;
  directory.entries.resize(count);
  for (IconDirectoryEntry& entry : directory.entries) {
    uint32_t bytes = 0, offset = 0;
    // The results of these reads are ignored because the bound above covers them: four single
    // bytes, two words and two longs make the 16 bytes of an entry.
    reader.Byte(&entry.width);
    reader.Byte(&entry.height);
    reader.Byte(&entry.colorCount);
    reader.Byte(&entry.reserved);
    reader.LittleWord(&entry.planes);
    reader.LittleWord(&entry.bitCount);
    reader.LittleLong(&bytes);
    reader.LittleLong(&offset);
    if (bytes == 0 || offset < imagesStart) return kErrResourceBadFormat;
    // Widened before adding, since an offset near the 32-bit limit plus a length would otherwise
    // wrap to a small number and pass.
    if (uint64_t(offset) + bytes > size) return kErrRecordTooShort;
    entry.image = {offset, bytes};
  }
  *out = std::move(directory);
  return noErr;
}

OSErr ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* out) {
  ByteReader reader(data, size);
  DialogTemplate dialog;
  uint16_t sides[4], count = 0;
  // The sides are read as words and cast to signed when the rectangle is built, as in
  // ParsePictureHeader.
  for (uint16_t& side : sides)
    if (!reader.Word(&side)) return kErrRecordTooShort;
  dialog.bounds = {int16_t(sides[0]), int16_t(sides[1]), int16_t(sides[2]), int16_t(sides[3])};
  if (!reader.PString(dialog.title) || !reader.Word(&count)) return kErrRecordTooShort;
  // Each item takes at least its head and a length byte.
  if (uint64_t(count) * (sizeof(DialogItemHead) + 1) > reader.Left()) return kErrRecordTooShort;
  // Holds the item numbers seen so far, to refuse a dialog that uses one twice.
  std::set<uint16_t> numbers;
  // The count has passed the minimum of 14 + 1 bytes an item, so four items needed at least 60
  // bytes before this allocation.
  dialog.items.resize(count);
  for (DialogItemTemplate& item : dialog.items) {
    DialogItemHead head;
    if (!reader.Head(&head, kDialogItemLayout) || !reader.PString(item.text)) return kErrRecordTooShort;
    // The kind must be in range before the cast to DialogItemKind below. Number 0 is refused, and
    // insert reports false for a number already in the set.
    if (head.item == 0 || head.kind < uint8_t(DialogItemKind::kButton) ||
        head.kind > uint8_t(DialogItemKind::kLastDialogItemKind) || !numbers.insert(head.item).second)
      return kErrResourceBadFormat;
    item.item = head.item;
    item.kind = DialogItemKind(head.kind);
    item.flags = head.flags;
    item.bounds = head.bounds;
    item.resourceId = head.resourceId;
  }
  // The minimum-size check allowed for longer texts, so only here is it known that the items use
  // up the data exactly.
  if (OSErr status = Finished(reader)) return status;
  *out = std::move(dialog);
  return noErr;
}

OSErr ParseMenuBarTemplate(const uint8_t* data, size_t size, MenuBarTemplate* out) {
  ByteReader reader(data, size);
  MenuBarTemplate bar;
  if (!reader.PString(bar.title)) return kErrRecordTooShort;
  // Starts at depth 0 and consumes all nested lists, so whatever remains afterwards belongs to no
  // item.
  if (OSErr status = ReadMenuBarItems(reader, 0, &bar.items)) return status;
  if (OSErr status = Finished(reader)) return status;
  *out = std::move(bar);
  return noErr;
}

OSErr ParseAcceleratorTemplate(const uint8_t* data, size_t size, std::vector<AcceleratorTemplateEntry>* out) {
  ByteReader reader(data, size);
  uint16_t count = 0;
  if (!reader.Word(&count)) return kErrRecordTooShort;
  // Each entry is five bytes: a damaged count is refused before anything is
  // allocated for it.
  constexpr size_t kAcceleratorEntrySize = 5;
  if (reader.Left() < size_t(count) * kAcceleratorEntrySize) return kErrRecordTooShort;
  // Filled locally and moved out at the end, so a rejected table leaves the caller's list alone. A
  // count of 0 is valid and gives an empty list.
  std::vector<AcceleratorTemplateEntry> entries(count);
  for (AcceleratorTemplateEntry& entry : entries)
    if (!reader.Byte(&entry.flags) || !reader.Word(&entry.key) || !reader.Word(&entry.command))
      return kErrRecordTooShort;
  // The size must be exactly 2 + 5 * count: three entries make 17 bytes.
  if (OSErr status = Finished(reader)) return status;
  *out = std::move(entries);
  return noErr;
}
