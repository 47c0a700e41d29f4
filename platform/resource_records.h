// The records of the classic resource kinds the windows, menus, colour
// schemes and dialogs are made from, and their bounded parsers. Every parser
// takes the resource's bytes as stored (big-endian, except the Windows icon
// directory, which keeps its own little-endian order) and their size, reads
// nothing past that size, and returns:
//   noErr                  the record in *out;
//   kErrRecordTooShort     the data ends before a field or a count says;
//   kErrRecordBadSize      bytes left over after the record's end;
//   kErrResourceBadFormat  a field the layout cannot hold (an unknown kind,
//                          a negative size, an offset into the header ...).
// On any error *out is left as it was: a damaged record gives no part of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "platform/types.h"

// 'WIND': a document window.
struct WindowTemplate {
  Rect bounds;  // content area, in the frame's client coordinates
  int16_t procId;
  bool visible;
  bool goAway;
  int32_t refCon;
  Str255 title;
};

// 'CNTL': a control. A popup button keeps its menu id in `minimum`.
struct ControlTemplate {
  Rect bounds;
  int16_t value;
  bool visible;
  int16_t maximum;
  int16_t minimum;
  int16_t procId;  // high 12 bits the control kind, low 4 bits the variant
  int32_t refCon;
  Str255 title;
};
constexpr int16_t ControlKind(const ControlTemplate& c) { return int16_t(uint16_t(c.procId) >> 4); }
constexpr int16_t ControlVariant(const ControlTemplate& c) { return int16_t(c.procId & 15); }

// Classic 'MENU'. Bit 0 of the enable flags is the menu, bit n item n.
struct MenuItemTemplate {
  Str255 text;
  uint8_t icon;
  uint8_t key;   // kMenuKeyHierarchical: `mark` names the submenu
  uint8_t mark;
  uint8_t style;
};
constexpr uint8_t kMenuKeyHierarchical = 0x1B;

struct MenuTemplate {
  int16_t menuId;
  int16_t width;  // both 0 until the menu is measured
  int16_t height;
  int16_t procId;
  uint32_t enableFlags;
  Str255 title;
  std::vector<MenuItemTemplate> items;
};
// Item `position` (from 1); items past bit 31 are always enabled.
bool MenuItemEnabled(const MenuTemplate& menu, int position);

// 'KMNU': a menu bar (or menu) with its items in order; a submenu item
// holds its own items. Submenus nest at most kMenuBarMaxDepth deep.
constexpr uint8_t kMenuBarCommand = 1, kMenuBarSeparator = 2, kMenuBarSubmenu = 3;
constexpr uint8_t kMenuBarDisabled = 0x01, kMenuBarChecked = 0x02;
constexpr int kMenuBarMaxDepth = 8;
struct MenuBarItem {
  uint8_t kind;
  uint8_t flags;
  uint16_t command;  // 0 for separators and submenus
  uint8_t key;
  uint8_t mark;
  Str255 text;
  std::vector<MenuBarItem> items;  // a submenu's
};
struct MenuBarTemplate {
  Str255 title;
  std::vector<MenuBarItem> items;
};

// 'KACC': key commands, each a key (a virtual-key code with flag 0x01, a
// character without it) with its modifier flags and the command id it sends.
struct AcceleratorTemplateEntry {
  uint8_t flags;
  uint16_t key;
  uint16_t command;
};

// A run of bytes inside the resource.
struct ResourceSpan {
  uint32_t offset;
  uint32_t size;
};

// 'clut' (and the colour table inside 'ppat' and 'cicn').
struct RGBColor {
  uint16_t red, green, blue;
};
struct ColorSpec {
  uint16_t value;
  RGBColor rgb;
};
struct ColorTable {
  uint32_t seed;
  uint16_t flags;
  uint16_t size;  // entries less one; 0xFFFF for none
  std::vector<ColorSpec> entries;
};

// 'KCOL': the scheme colour table, red, green and blue bytes and a fourth
// byte that carries no colour.
struct SchemeColor {
  uint8_t red, green, blue, extra;
};
struct SchemeColorTable {
  uint16_t count;
  std::vector<SchemeColor> entries;
};

// The pixel map of a 'ppat' or 'cicn' (its handles are run-time values and
// left out): `colorTable` is the table's offset in a 'ppat'.
struct PixMapInfo {
  uint16_t rowBytes;  // the top two bits are flags (0x8000: a pixel map)
  Rect bounds;
  int16_t version;
  int16_t packType;
  int32_t packSize;
  int32_t hRes;  // 16.16 fixed
  int32_t vRes;
  int16_t pixelType;
  int16_t pixelSize;
  int16_t cmpCount;
  int16_t cmpSize;
  int32_t planeBytes;
  uint32_t colorTable;
};

struct BitMapInfo {
  uint16_t rowBytes;  // 0: no image
  Rect bounds;
};

// 'ppat': a pixel pattern.
struct PixelPattern {
  int16_t patType;      // 0 one-bit, 1 full colour, 2 RGB
  uint8_t pattern1[8];  // the one-bit pattern for one-bit displays
  PixMapInfo map;       // zero for a one-bit pattern
  ResourceSpan pixels;  // rowBytes x rows
  ColorTable colors;    // empty for a one-bit pattern
};

// 'cicn': a colour icon. After its head come the mask, the one-bit image,
// the colour table and the pixels, in that order.
struct ColorIcon {
  PixMapInfo map;
  BitMapInfo maskMap;
  BitMapInfo bitmapMap;
  ResourceSpan mask;
  ResourceSpan bitmap;
  ResourceSpan pixels;
  ColorTable colors;
};

// 'PICT': the header before the picture's opcodes. The size is the low 16
// bits of the picture's length, so it is reported, not checked.
struct PictureHeader {
  uint16_t size;
  Rect frame;
};

// 'JPEG' of an add-on style: a marker whose first four bytes are 'KSTx' as a
// native-order integer; the rest caches the picture once it is loaded.
struct StylePictureMarker {
  uint32_t tag;
  uint8_t unused[6];
  int16_t id;
  int32_t width;
  int32_t height;
  uint32_t picture;
  uint32_t icon;
};
static_assert(sizeof(StylePictureMarker) == 28);
constexpr uint32_t kStylePictureTag = FourCC("KSTx");

// 'CURS': a 16 x 16 one-bit cursor.
struct CursorTemplate {
  uint16_t data[16];  // rows, most significant bit leftmost
  uint16_t mask[16];
  Point hotSpot;      // v, h within the 16 x 16 square
};
static_assert(sizeof(CursorTemplate) == 68);

// A Windows icon or cursor directory with its images (an .ico or .cur file
// held whole in one resource). For cursors `planes` and `bitCount` hold the
// hot spot's x and y.
struct IconDirectoryEntry {
  uint8_t width;   // 0 means 256
  uint8_t height;
  uint8_t colorCount;
  uint8_t reserved;
  uint16_t planes;
  uint16_t bitCount;
  ResourceSpan image;
};
struct IconDirectory {
  uint16_t type;  // kIconDirectoryIcons or kIconDirectoryCursors
  std::vector<IconDirectoryEntry> entries;
};
constexpr uint16_t kIconDirectoryIcons = 1;
constexpr uint16_t kIconDirectoryCursors = 2;

// 'KDLG': a dialog template; items in keyboard order.
enum class DialogItemKind : uint8_t {
  kButton = 1,
  kStaticText,
  kEditText,
  kCheckBox,
  kRadio,
  kUser,
  kIcon,
  kPicture,
  kList,
  kCombo,
  kUpDown,
  kLastDialogItemKind = kUpDown,
};
constexpr uint8_t kDialogItemEnabled = 1;
constexpr uint8_t kDialogItemDefault = 2;
constexpr uint8_t kDialogItemMultiple = 4;  // a list in which several rows may be selected
constexpr uint8_t kDialogItemGroup = 8;     // the first item of a group of radio buttons

struct DialogItemTemplate {
  uint16_t item;
  DialogItemKind kind;
  uint8_t flags;
  Rect bounds;
  int16_t resourceId;  // negative: one of the system's icons
  Str255 text;
};
struct DialogTemplate {
  Rect bounds;
  Str255 title;
  std::vector<DialogItemTemplate> items;
};

OSErr ParseWindowTemplate(const uint8_t* data, size_t size, WindowTemplate* out);
OSErr ParseControlTemplate(const uint8_t* data, size_t size, ControlTemplate* out);
OSErr ParseMenuTemplate(const uint8_t* data, size_t size, MenuTemplate* out);
OSErr ParseColorTable(const uint8_t* data, size_t size, ColorTable* out);
OSErr ParseSchemeColorTable(const uint8_t* data, size_t size, SchemeColorTable* out);
OSErr ParsePixelPattern(const uint8_t* data, size_t size, PixelPattern* out);
OSErr ParseColorIcon(const uint8_t* data, size_t size, ColorIcon* out);
OSErr ParsePictureHeader(const uint8_t* data, size_t size, PictureHeader* out);
OSErr ParseStylePictureMarker(const uint8_t* data, size_t size, StylePictureMarker* out);
OSErr ParseCursorTemplate(const uint8_t* data, size_t size, CursorTemplate* out);
OSErr ParseIconDirectory(const uint8_t* data, size_t size, IconDirectory* out);
OSErr ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* out);
OSErr ParseMenuBarTemplate(const uint8_t* data, size_t size, MenuBarTemplate* out);
OSErr ParseAcceleratorTemplate(const uint8_t* data, size_t size, std::vector<AcceleratorTemplateEntry>* out);

// Fetches resource `id` of the type from the chain and parses it into *out:
// noErr, kErrResNotFound when there is none, or the parser's status. The
// resource is released either way: the record is all the caller keeps.
template <typename Record>
OSErr ReadResourceRecord(ResType type, int16_t id, OSErr (*parse)(const uint8_t*, size_t, Record*), Record* out) {
  const Handle resource = TbResourceGet(type, id);
  if (resource == 0) return kErrResNotFound;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  const OSErr status = bytes == nullptr ? kErrNilHandle : parse(bytes, size_t(size), out);
  TbResourceRelease(resource);
  return status;
}
