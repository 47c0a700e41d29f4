// Every resource record parser over arbitrary bytes. Whatever a parser
// accepts must describe only bytes inside the resource, and a record that
// must be read to its end must not also parse one byte shorter.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_target.h"
#include "platform/resource_records.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Inside(const ResourceSpan& span, size_t size) { return uint64_t(span.offset) + span.size <= size; }

void CheckTable(const ColorTable& table) { Check(table.entries.size() == ((uint32_t(table.size) + 1) & 0xFFFF)); }

// A record read to its end is refused one byte shorter.
template <typename Record>
void CheckWhole(OSErr (*parse)(const uint8_t*, size_t, Record*), const uint8_t* data, size_t size) {
  Record record{};
  if (parse(data, size, &record) != noErr) return;
  Check(size > 0);
  Record shorter{};
  Check(parse(data, size - 1, &shorter) != noErr);
}

}  // namespace

KESTEL_FUZZ_TARGET(resource_records_fuzz) {
  // An exact copy, so that a read past the end is caught.
  std::unique_ptr<uint8_t[]> copy(size ? new uint8_t[size] : nullptr);
  if (size) std::memcpy(copy.get(), data, size);
  const uint8_t* bytes = copy.get();

  CheckWhole(ParseWindowTemplate, bytes, size);
  CheckWhole(ParseControlTemplate, bytes, size);
  CheckWhole(ParseCursorTemplate, bytes, size);
  CheckWhole(ParseStylePictureMarker, bytes, size);

  MenuTemplate menu;
  if (ParseMenuTemplate(bytes, size, &menu) == noErr)
    for (const MenuItemTemplate& item : menu.items) Check(item.text[0] > 0);
  CheckWhole(ParseMenuTemplate, bytes, size);

  ColorTable table;
  if (ParseColorTable(bytes, size, &table) == noErr) CheckTable(table);
  CheckWhole(ParseColorTable, bytes, size);

  SchemeColorTable scheme;
  if (ParseSchemeColorTable(bytes, size, &scheme) == noErr) {
    Check(scheme.entries.size() == scheme.count);
    Check(2 + size_t(scheme.count) * 4 <= size);
  }

  PixelPattern pattern;
  if (ParsePixelPattern(bytes, size, &pattern) == noErr) {
    Check(Inside(pattern.pixels, size));
    if (pattern.patType != 0) CheckTable(pattern.colors);  // a one-bit pattern has no table
  }

  ColorIcon icon;
  if (ParseColorIcon(bytes, size, &icon) == noErr) {
    Check(Inside(icon.mask, size) && Inside(icon.bitmap, size) && Inside(icon.pixels, size));
    Check(uint64_t(icon.pixels.offset) + icon.pixels.size == size);
    CheckTable(icon.colors);
  }
  CheckWhole(ParseColorIcon, bytes, size);

  PictureHeader picture;
  if (ParsePictureHeader(bytes, size, &picture) == noErr) Check(size >= 10);

  IconDirectory directory;
  if (ParseIconDirectory(bytes, size, &directory) == noErr) {
    Check(!directory.entries.empty());
    for (const IconDirectoryEntry& entry : directory.entries) Check(entry.image.size > 0 && Inside(entry.image, size));
  }

  DialogTemplate dialog;
  if (ParseDialogTemplate(bytes, size, &dialog) == noErr)
    for (const DialogItemTemplate& item : dialog.items)
      Check(item.item != 0 && item.kind >= DialogItemKind::kButton && item.kind <= DialogItemKind::kLastDialogItemKind);
  CheckWhole(ParseDialogTemplate, bytes, size);
  return 0;
}
