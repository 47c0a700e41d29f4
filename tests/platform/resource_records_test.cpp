// The resource records read back from sources the resource compiler builds,
// and the same records damaged: cut short at every length, counts and
// offsets that overrun, fields the layout cannot hold. Every parse reads an
// exact-size copy, so a read past the end is caught by the address checker.
#include "platform/resource_records.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/resource_file_format.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the record parsers from both sides: that good records give the right fields, and that
// damaged ones give the right status and leave the caller's record alone. The source text here is
// compiled once by the Python resource compiler, split into one byte vector per type and id, and
// handed out by Resource. Field tests parse those bytes whole. Damage tests go through the
// ParserCases table, whose Guarded wrappers mark a field before the parse and look at it
// afterwards. The expected numbers in the tests come from this text, so a change here has to be
// carried over to them.
const char kSource[] = R"(
resource 'WIND' 353 "Tracks" { bounds 40 10 300 600  proc 8  visible  goaway  refcon 0x01020304  title "Tracks" }
resource 'CNTL' 700 { bounds 2 4 22 64  value 1  visible  max 3  min 506  proc 0x199  refcon -2  title "Go" }
resource 'MENU' 506 {
  title "Plug-Ins"
  item "Rescan" key 'R'
  separator
  item "Sub" submenu 'V'
  item "Off" disabled style 1
}
resource 'clut' 500 { seed 7 flags 0x8000 entry 0 rgb 0xFFFF 0x1234 0 entry 1 rgb 1 2 3 }
resource 'KCOL' 1 { entry 255 0 0, entry 1 2 3 }
resource 'ppat' 128 {
  pattern "AA55AA55AA55AA55"
  size 4 2  depth 2
  pixels "1B00 E400"
  entry 0 rgb 0xFFFF 0xFFFF 0xFFFF
  entry 1 rgb 0 0 0
}
resource 'ppat' 129 { pattern "FF00FF00FF00FF00" }
resource 'cicn' 128 {
  size 16 2  depth 4
  mask "FFFF FFFF"
  bitmap "F00F 0FF0"
  pixels "0123456789ABCDEF FEDCBA9876543210"
  entry 0 rgb 1 2 3
}
resource 'PICT' 140 { frame 0 0 20 30  u16 0x0011 u16 0x02FF u8 0xFF }
resource 'JPEG' 10005 "Scheme" { }
resource 'CURS' 502 {
  hotspot 1 2
  row "################" row "#oooooooooooooo#" row "#o............o#" row "#o............o#"
  row "#o....xxxx....o#" row "#o............o#" row "#o............o#" row "#o............o#"
  row "#o............o#" row "#o............o#" row "#o............o#" row "#o............o#"
  row "#o............o#" row "#o............o#" row "#oooooooooooooo#" row "################"
}
resource 'KICO' 200 { image 16 16 bits 32 bytes "00112233"  image 256 256 bytes "4455" }
resource 'KICO' 201 { cursors  image 32 32 hotspot 3 4 bytes "AABB" }
resource 'KDLG' 400 {
  bounds 0 0 100 200
  title "Title"
  item 1 button rect 70 120 90 190 "OK" default
  item 3 static rect 10 10 60 190 "Text"
  item 2 checkbox rect 70 10 90 100 "Check" disabled
  item 100 icon rect 0 0 16 16 res -1
}
)";

// Single quotes keep the shell from splitting a path at spaces or expanding it. The path itself
// must not contain a single quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The resources of kSource, compiled once by the resource compiler.
const std::map<std::pair<ResType, int16_t>, Bytes>& Compiled() {
  // A static local is initialised once, on the first call, so the compiler runs once per process
  // however many tests ask. The map stays allocated until the process ends, so references into it
  // remain good.
  static const auto* compiled = [] {
    auto* out = new std::map<std::pair<ResType, int16_t>, Bytes>;
    const std::string folder = MakeTestFolder("resource-records");
    WriteFileBytes(folder + "/records.r", kSource);
    // Climbs three levels from the test data folder to the root that holds tools/rescomp, so
    // moving either one breaks the command below.
    const fs::path root = fs::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path();
    // Both output streams go to a log file, which becomes the failure message if the compiler does
    // not exit with 0.
    const std::string command = "python3 " + Quoted((root / "tools/rescomp/rescomp.py").string()) +
                                " compile -o " + Quoted(folder + "/records.rsrc") + " " +
                                Quoted(folder + "/records.r") + " > " + Quoted(folder + "/log") + " 2>&1";
    int status = std::system(command.c_str());
    // The result of std::system is a wait status, so the exit code means something only once
    // WIFEXITED holds. EXPECT is used because ASSERT returns without a value, which a function
    // that returns a pointer does not allow.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(folder + "/log");
    const std::string fork = ReadFileBytes(folder + "/records.rsrc");
    ResourceForkMap map;
    // Points into the string above, which has to outlive it. The loop copies each record out by
    // its offset from the start of the fork, so nothing in the map refers to the string
    // afterwards.
    auto* base = reinterpret_cast<const uint8_t*>(fork.data());
    EXPECT_EQ(ResourceForkParse(base, fork.size(), &map), noErr);
    for (const ResourceMapEntry& e : map.entries)
      (*out)[{e.type, e.id}] = Bytes(base + e.dataStart, base + e.dataStart + e.dataSize);
    return out;
  }();
  return *compiled;
}

// The type must have at least four characters. They are cast to unsigned so that one above 0x7F is
// not sign-extended into its neighbours. An unknown resource fails the test and gives empty bytes,
// so the end iterator is not dereferenced.
Bytes Resource(const char* type, int16_t id) {
  auto found = Compiled().find({FourCC(uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3])), id});
  EXPECT_NE(found, Compiled().end()) << type << " " << id;
  return found == Compiled().end() ? Bytes{} : found->second;
}

// Parses through a heap copy of exactly `size` bytes.
template <typename Record>
OSErr ParseExact(OSErr (*parse)(const uint8_t*, size_t, Record*), const Bytes& bytes, size_t size,
                 Record* out) {
  // A size of 0 gives the parser a null pointer, so the shortest cut also checks that the size is
  // looked at before the data. The size must not exceed the length of the vector, as the copy
  // reads that many bytes from it.
  std::unique_ptr<uint8_t[]> copy(size ? new uint8_t[size] : nullptr);
  if (size) std::memcpy(copy.get(), bytes.data(), size);
  return parse(copy.get(), size, out);
}

// The heap copy is gone by the time this returns, so image and pixel ranges in a record are used
// as offsets into the caller's own bytes. That is why tests that look at pixels keep the vector
// beside the record. A failed parse is reported here and the zeroed record is still returned.
template <typename Record>
Record ParseWhole(OSErr (*parse)(const uint8_t*, size_t, Record*), const Bytes& bytes) {
  Record record{};
  EXPECT_EQ(ParseExact(parse, bytes, bytes.size(), &record), noErr);
  return record;
}

// A Pascal string keeps its length in the first byte and has no terminator, so the text is taken
// by count from the second byte.
std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The order is top, left, bottom, right, the same as in the source text, so the numbers can be
// compared directly.
void ExpectRect(const Rect& r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

TEST(ResourceRecords, WindowAndControlTemplates) {
  WindowTemplate w = ParseWhole(ParseWindowTemplate, Resource("WIND", 353));
  ExpectRect(w.bounds, 40, 10, 300, 600);
  EXPECT_EQ(w.procId, 8);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.goAway);
  // Four different bytes, so a parser that read them in the wrong order would give another number.
  EXPECT_EQ(w.refCon, 0x01020304);
  EXPECT_EQ(Text(w.title), "Tracks");

  ControlTemplate c = ParseWhole(ParseControlTemplate, Resource("CNTL", 700));
  ExpectRect(c.bounds, 2, 4, 22, 64);
  EXPECT_EQ(c.value, 1);
  EXPECT_TRUE(c.visible);
  // The minimum of 506 is above the maximum of 3. The parser hands both on as stored and neither
  // swaps nor refuses them.
  EXPECT_EQ(c.maximum, 3);
  EXPECT_EQ(c.minimum, 506);
  // The proc 0x199 splits into the kind in the upper bits and the variant in the low four: 0x19 is
  // 25 and the last digit is 9.
  EXPECT_EQ(ControlKind(c), 25);
  EXPECT_EQ(ControlVariant(c), 9);
  EXPECT_EQ(c.refCon, -2);
  EXPECT_EQ(Text(c.title), "Go");
}

TEST(ResourceRecords, ClassicMenuItemsAndEnableFlags) {
  MenuTemplate m = ParseWhole(ParseMenuTemplate, Resource("MENU", 506));
  EXPECT_EQ(m.menuId, 506);  // the resource id unless given
  EXPECT_EQ(Text(m.title), "Plug-Ins");
  ASSERT_EQ(m.items.size(), 4u);
  EXPECT_EQ(Text(m.items[0].text), "Rescan");
  EXPECT_EQ(m.items[0].key, 'R');
  EXPECT_EQ(Text(m.items[1].text), "-");
  // An item with a submenu has no command key of its own. The key field holds a fixed code that
  // says so, and the mark field carries the submenu's id.
  EXPECT_EQ(m.items[2].key, kMenuKeyHierarchical);
  EXPECT_EQ(m.items[2].mark, 'V');
  EXPECT_EQ(m.items[3].style, 1);
  // Bit 0 stands for the menu and bit n for item n, so 0xB is binary 1011. Bit 2 is clear for the
  // separator and bit 4 for the item marked disabled.
  EXPECT_EQ(m.enableFlags, 0xBu);  // the menu, items 1 and 3
  // Position 0 is expected to be false although bit 0 is set, because that bit speaks for the menu
  // as a whole and not for an item.
  const bool enabled[] = {false, true, false, true, false};
  for (int position = 0; position <= 4; ++position)
    EXPECT_EQ(MenuItemEnabled(m, position), enabled[position]) << position;
  // Item 40 has no bit in a 32-bit flag word, and an item without a bit counts as enabled.
  EXPECT_TRUE(MenuItemEnabled(m, 40));
}

TEST(ResourceRecords, ColourTables) {
  ColorTable t = ParseWhole(ParseColorTable, Resource("clut", 500));
  EXPECT_EQ(t.seed, 7u);
  EXPECT_EQ(t.flags, 0x8000);
  // The table stores its count less one, so a size of 1 goes with two entries.
  EXPECT_EQ(t.size, 1);
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0].rgb.red, 0xFFFF);
  EXPECT_EQ(t.entries[0].rgb.green, 0x1234);
  EXPECT_EQ(t.entries[1].value, 1);
  EXPECT_EQ(t.entries[1].rgb.blue, 3);

  SchemeColorTable s = ParseWhole(ParseSchemeColorTable, Resource("KCOL", 1));
  // Here the count is stored as it is, unlike the table above, so 2 means two entries.
  ASSERT_EQ(s.count, 2);
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].red, 255);
  EXPECT_EQ(s.entries[1].green, 2);
  EXPECT_EQ(s.entries[1].blue, 3);
}

TEST(ResourceRecords, PixelPatternsAndColourIcons) {
  Bytes bytes = Resource("ppat", 128);
  PixelPattern p = ParseWhole(ParsePixelPattern, bytes);
  EXPECT_EQ(p.patType, 1);
  EXPECT_EQ(p.pattern1[0], 0xAA);
  // The top bit marks a pixel map and the rest is the row length. Four pixels of two bits fill one
  // byte, and rows are padded to an even length, which gives 2.
  EXPECT_EQ(p.map.rowBytes, 0x8002);
  ExpectRect(p.map.bounds, 0, 0, 2, 4);
  EXPECT_EQ(p.map.pixelSize, 2);
  // The resolution is a fixed-point number with 16 fraction bits, so 72 dots per inch is stored as
  // 72 shifted up by 16.
  EXPECT_EQ(p.map.hRes, 72 << 16);
  ASSERT_EQ(p.pixels.size, 4u);
  // Guards the direct indexing that follows: a range past the end stops the test here and not in a
  // bad read.
  ASSERT_LE(p.pixels.offset + p.pixels.size, bytes.size());
  // 0x1B is binary 00 01 10 11, the pixels 0, 1, 2, 3. The second row starts two bytes on, after
  // the padding, and 0xE4 runs the other way from 3 to 0.
  EXPECT_EQ(bytes[p.pixels.offset], 0x1B);
  EXPECT_EQ(bytes[p.pixels.offset + 2], 0xE4);
  ASSERT_EQ(p.colors.entries.size(), 2u);
  EXPECT_EQ(p.colors.entries[0].rgb.red, 0xFFFF);

  // A pattern of kind 0 is just the eight bytes of one-bit pattern, so the colour table must come
  // back empty and not as an error.
  PixelPattern oneBit = ParseWhole(ParsePixelPattern, Resource("ppat", 129));
  EXPECT_EQ(oneBit.patType, 0);
  EXPECT_EQ(oneBit.pattern1[1], 0x00);
  EXPECT_EQ(oneBit.pattern1[2], 0xFF);
  EXPECT_TRUE(oneBit.colors.entries.empty());

  bytes = Resource("cicn", 128);
  ColorIcon icon = ParseWhole(ParseColorIcon, bytes);
  EXPECT_EQ(icon.map.pixelSize, 4);
  ExpectRect(icon.map.bounds, 0, 0, 2, 16);
  // Sixteen one-bit pixels take two bytes, and two rows of them make the 4 bytes expected for the
  // mask and for the bitmap. At four bits a pixel the same rows take 8 bytes each, hence the 16
  // for the pixels.
  EXPECT_EQ(icon.maskMap.rowBytes, 2);
  EXPECT_EQ(icon.mask.size, 4u);
  EXPECT_EQ(icon.bitmap.size, 4u);
  EXPECT_EQ(bytes[icon.bitmap.offset], 0xF0);
  ASSERT_EQ(icon.colors.entries.size(), 1u);
  EXPECT_EQ(icon.colors.entries[0].rgb.green, 2);
  EXPECT_EQ(icon.pixels.size, 16u);
  // The pixels come last and must end exactly where the record does.
  EXPECT_EQ(icon.pixels.offset + icon.pixels.size, bytes.size());
  EXPECT_EQ(bytes[icon.pixels.offset], 0x01);
}

TEST(ResourceRecords, PicturesMarkersAndCursors) {
  PictureHeader pict = ParseWhole(ParsePictureHeader, Resource("PICT", 140));
  // Two bytes of size, eight of frame and five of picture data make 15.
  EXPECT_EQ(pict.size, 15);
  ExpectRect(pict.frame, 0, 0, 20, 30);

  StylePictureMarker marker = ParseWhole(ParseStylePictureMarker, Resource("JPEG", 10005));
  EXPECT_EQ(marker.tag, kStylePictureTag);
  EXPECT_EQ(marker.width, 0);
  EXPECT_EQ(marker.height, 0);

  CursorTemplate cursor = ParseWhole(ParseCursorTemplate, Resource("CURS", 502));
  // Each row is 16 bits with the leftmost pixel on top. A "#" sets data and mask, "o" the mask
  // alone, "x" the data alone and "." neither. Row 4 has "x" at pixels 6 to 9, which is 0x03C0 in
  // the data, and with the two black edges that makes 0x83C1.
  EXPECT_EQ(cursor.data[0], 0xFFFF);
  EXPECT_EQ(cursor.mask[0], 0xFFFF);
  EXPECT_EQ(cursor.data[1], 0x8001);  // white: mask only
  EXPECT_EQ(cursor.mask[1], 0xFFFF);
  EXPECT_EQ(cursor.mask[2], 0xC003);  // transparent inside
  EXPECT_EQ(cursor.data[4], 0x83C1);  // inverted: data only
  EXPECT_EQ(cursor.mask[4], 0xC003);
  EXPECT_EQ(cursor.hotSpot.v, 1);
  EXPECT_EQ(cursor.hotSpot.h, 2);
}

TEST(ResourceRecords, IconDirectoriesAndDialogTemplates) {
  Bytes bytes = Resource("KICO", 200);
  IconDirectory icons = ParseWhole(ParseIconDirectory, bytes);
  EXPECT_EQ(icons.type, kIconDirectoryIcons);
  ASSERT_EQ(icons.entries.size(), 2u);
  EXPECT_EQ(icons.entries[0].width, 16);
  EXPECT_EQ(icons.entries[0].planes, 1);
  EXPECT_EQ(icons.entries[0].bitCount, 32);
  EXPECT_EQ(icons.entries[0].image.size, 4u);
  EXPECT_EQ(bytes[icons.entries[0].image.offset + 1], 0x11);
  // The width is a single byte and cannot hold 256, so 0 stands for it. Code that uses the width
  // has to turn it back.
  EXPECT_EQ(icons.entries[1].width, 0);  // 256
  EXPECT_EQ(bytes[icons.entries[1].image.offset], 0x44);

  IconDirectory cursors = ParseWhole(ParseIconDirectory, Resource("KICO", 201));
  EXPECT_EQ(cursors.type, kIconDirectoryCursors);
  ASSERT_EQ(cursors.entries.size(), 1u);
  EXPECT_EQ(cursors.entries[0].planes, 3);  // the hot spot
  // Cursor directories put the hot spot where icon directories have planes and bit count, so
  // hotspot 3 4 in the source appears in these two fields. The directory type has to be checked
  // before either is used.
  EXPECT_EQ(cursors.entries[0].bitCount, 4);

  DialogTemplate d = ParseWhole(ParseDialogTemplate, Resource("KDLG", 400));
  ExpectRect(d.bounds, 0, 0, 100, 200);
  EXPECT_EQ(Text(d.title), "Title");
  ASSERT_EQ(d.items.size(), 4u);
  const uint16_t order[] = {1, 3, 2, 100};  // the keyboard order of the source
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(d.items[i].item, order[i]);
  EXPECT_EQ(d.items[0].kind, DialogItemKind::kButton);
  EXPECT_EQ(d.items[0].flags, kDialogItemEnabled | kDialogItemDefault);
  ExpectRect(d.items[0].bounds, 70, 120, 90, 190);
  EXPECT_EQ(Text(d.items[0].text), "OK");
  EXPECT_EQ(d.items[2].kind, DialogItemKind::kCheckBox);
  // A disabled item has no bit set, while the OK button above has both the enabled and the default
  // bit.
  EXPECT_EQ(d.items[2].flags, 0);
  EXPECT_EQ(d.items[3].kind, DialogItemKind::kIcon);
  // The resource id is signed, so -1 must not come back as 65535.
  EXPECT_EQ(d.items[3].resourceId, -1);
}

// A parser run on bytes, reporting whether the caller's record was kept.
using ParseFn = std::function<OSErr(const Bytes&, size_t, bool* kept)>;

// `field` picks a number of the record that is marked before the parse and
// must still hold the mark after a failed one.
template <typename Record, typename Field>
ParseFn Guarded(OSErr (*parse)(const uint8_t*, size_t, Record*), Field field) {
  // Both the parser and the field picker are captured by value, so the wrapper can outlive the
  // call that made it. The picker has to return a reference, or the mark would go into a copy and
  // tell nothing. A good parse must give the marked field some value other than 0x5A, otherwise it
  // would look untouched. For the records here it does, for example 506 for the menu id and 15 for
  // the picture size.
  return [parse, field](const Bytes& bytes, size_t size, bool* kept) {
    Record record{};
    using Value = std::remove_reference_t<decltype(field(record))>;
    field(record) = Value(0x5A);
    OSErr status = ParseExact(parse, bytes, size, &record);
    *kept = field(record) == Value(0x5A);
    return status;
  };
}

// Ties a compiled resource to its guarded parser, so that the truncation test and the damage test
// share one table. A new record type needs a row here before either can use it.
struct ParserCase {
  const char* type;
  int16_t id;
  ParseFn parse;
  size_t shortest;  // the fewest bytes that still parse (the whole record for most)
};

std::vector<ParserCase> ParserCases() {
  // Stands for the full length, which is not known until the resource is compiled. The truncation
  // test takes the smaller of this and the real size. The picture is the exception, as its header
  // parses from 10 bytes: two of size and eight of frame.
  const size_t whole = SIZE_MAX;
  return {
      {"WIND", 353, Guarded(ParseWindowTemplate, [](WindowTemplate& r) -> auto& { return r.refCon; }), whole},
      {"CNTL", 700, Guarded(ParseControlTemplate, [](ControlTemplate& r) -> auto& { return r.refCon; }), whole},
      {"MENU", 506, Guarded(ParseMenuTemplate, [](MenuTemplate& r) -> auto& { return r.menuId; }), whole},
      {"clut", 500, Guarded(ParseColorTable, [](ColorTable& r) -> auto& { return r.seed; }), whole},
      {"KCOL", 1, Guarded(ParseSchemeColorTable, [](SchemeColorTable& r) -> auto& { return r.count; }), whole},
      {"ppat", 128, Guarded(ParsePixelPattern, [](PixelPattern& r) -> auto& { return r.patType; }), whole},
      {"ppat", 129, Guarded(ParsePixelPattern, [](PixelPattern& r) -> auto& { return r.patType; }), whole},
      {"cicn", 128, Guarded(ParseColorIcon, [](ColorIcon& r) -> auto& { return r.map.pixelSize; }), whole},
      {"PICT", 140, Guarded(ParsePictureHeader, [](PictureHeader& r) -> auto& { return r.size; }), 10},
      {"JPEG", 10005, Guarded(ParseStylePictureMarker, [](StylePictureMarker& r) -> auto& { return r.id; }), whole},
      {"CURS", 502, Guarded(ParseCursorTemplate, [](CursorTemplate& r) -> auto& { return r.hotSpot.v; }), whole},
      {"KICO", 200, Guarded(ParseIconDirectory, [](IconDirectory& r) -> auto& { return r.type; }), whole},
      {"KICO", 201, Guarded(ParseIconDirectory, [](IconDirectory& r) -> auto& { return r.type; }), whole},
      {"KDLG", 400, Guarded(ParseDialogTemplate, [](DialogTemplate& r) -> auto& { return r.bounds.top; }), whole},
  };
}

TEST(ResourceRecords, EveryCutShortRecordIsRefusedWhole) {
  for (const ParserCase& c : ParserCases()) {
    const Bytes bytes = Resource(c.type, c.id);
    // An empty record would have no lengths to try, and the loop below would pass without testing
    // a thing.
    ASSERT_FALSE(bytes.empty()) << c.type;
    const size_t shortest = std::min(c.shortest, bytes.size());
    for (size_t size = 0; size < shortest; ++size) {
      // Starts at the answer the test does not want, so a wrapper that never wrote the flag would
      // fail. The full-length parse below starts from true for the same reason.
      bool kept = false;
      EXPECT_EQ(c.parse(bytes, size, &kept), kErrRecordTooShort) << c.type << " " << c.id << " cut at " << size;
      EXPECT_TRUE(kept) << c.type << " " << c.id << " cut at " << size;
    }
    bool kept = true;
    EXPECT_EQ(c.parse(bytes, bytes.size(), &kept), noErr) << c.type << " " << c.id;
    // A full parse must overwrite the mark. This shows that the marked field really is one the
    // parser fills, without which the checks on failed parses would prove nothing.
    EXPECT_FALSE(kept) << c.type << " " << c.id;
  }
}

// The compiled bytes with `patch` written at `offset` (past the end: appended).
Bytes Patched(Bytes bytes, size_t offset, const Bytes& patch) {
  if (bytes.size() < offset + patch.size()) bytes.resize(offset + patch.size());
  std::copy(patch.begin(), patch.end(), bytes.begin() + long(offset));
  return bytes;
}

TEST(ResourceRecords, DamagedFieldsGiveTheirStatus) {
  const std::map<std::string, ParseFn> parsers = [] {
    std::map<std::string, ParseFn> out;
    // emplace keeps the first entry for a type, so the second ppat and KICO rows are passed over.
    // They use the same parser and mark the same field, so nothing is lost.
    for (const ParserCase& c : ParserCases()) out.emplace(c.type, c.parse);
    return out;
  }();
  const Bytes wind = Resource("WIND", 353), cntl = Resource("CNTL", 700), menu = Resource("MENU", 506);
  const Bytes clut = Resource("clut", 500), kcol = Resource("KCOL", 1), ppat = Resource("ppat", 128);
  const Bytes cicn = Resource("cicn", 128), jpeg = Resource("JPEG", 10005), curs = Resource("CURS", 502);
  const Bytes kico = Resource("KICO", 200), kdlg = Resource("KDLG", 400);
  struct Case {
    const char* what;
    const char* type;
    Bytes bytes;
    OSErr status;
  };
  // Three statuses are told apart: too short when something runs past the data, bad size when
  // bytes are left over, and bad format when a value does not suit the layout. Offsets are those
  // of the stored fields. For WIND, 8 bytes of bounds, three words and a 4-byte refcon put the
  // title length at 18. KICO numbers are little-endian, so {0xFF, 0xFF, 0, 0} is 65535, while the
  // other records are big-endian. A clut count of 5 asks for six entries where there are two.
  const std::vector<Case> cases = {
      {"title longer than the data", "WIND", Patched(wind, 18, {200}), kErrRecordTooShort},
      {"a byte after the title", "WIND", Patched(wind, wind.size(), {0}), kErrRecordBadSize},
      {"a byte after the title", "CNTL", Patched(cntl, cntl.size(), {0}), kErrRecordBadSize},
      {"bytes after the end of the list", "MENU", Patched(menu, menu.size(), {0}), kErrRecordBadSize},
      {"no end of the list", "MENU", Bytes(menu.begin(), menu.end() - 1), kErrRecordTooShort},
      {"count overruns the entries", "clut", Patched(clut, 6, {0x00, 0x05}), kErrRecordTooShort},
      {"largest count", "clut", Patched(clut, 6, {0x7F, 0xFF}), kErrRecordTooShort},
      {"a byte after the entries", "clut", Patched(clut, clut.size(), {0}), kErrRecordBadSize},
      {"count overruns the entries", "KCOL", Patched(kcol, 0, {0x00, 0xC8}), kErrRecordTooShort},
      {"pixel map inside the head", "ppat", Patched(ppat, 2, {0, 0, 0, 4}), kErrResourceBadFormat},
      {"pixel map past the end", "ppat", Patched(ppat, 2, {0x7F, 0, 0, 0}), kErrRecordTooShort},
      {"pixel data past the end", "ppat", Patched(ppat, 6, {0, 0, 0, 0x69}), kErrRecordTooShort},
      {"unknown pattern kind", "ppat", Patched(ppat, 0, {0, 7}), kErrResourceBadFormat},
      {"depth of 3 bits", "ppat", Patched(ppat, 28 + 32, {0, 3}), kErrResourceBadFormat},
      {"rows narrower than the width", "ppat", Patched(ppat, 28 + 4, {0x80, 0x00}), kErrResourceBadFormat},
      {"bounds upside down", "ppat", Patched(ppat, 28 + 10, {0xFF, 0xFF}), kErrResourceBadFormat},
      {"colour table past the end", "ppat", Patched(ppat, 28 + 42, {0, 0, 0x10, 0}), kErrRecordTooShort},
      {"rows narrower than the width", "cicn", Patched(cicn, 4, {0x80, 0x01}), kErrResourceBadFormat},
      {"mask rows narrower than the width", "cicn", Patched(cicn, 54, {0, 1}), kErrResourceBadFormat},
      {"taller than its data", "cicn", Patched(cicn, 10, {0x10, 0}), kErrRecordTooShort},
      {"a byte after the pixels", "cicn", Patched(cicn, cicn.size(), {0}), kErrRecordBadSize},
      {"not a marker", "JPEG", Patched(jpeg, 0, {'K', 'S', 'T', 'x'}), kErrResourceBadFormat},
      {"a byte after the marker", "JPEG", Patched(jpeg, 28, {0}), kErrRecordBadSize},
      {"hot spot outside", "CURS", Patched(curs, 64, {0, 16}), kErrResourceBadFormat},
      {"negative hot spot", "CURS", Patched(curs, 66, {0xFF, 0xFF}), kErrResourceBadFormat},
      {"a byte after the hot spot", "CURS", Patched(curs, 68, {0}), kErrRecordBadSize},
      {"reserved word set", "KICO", Patched(kico, 0, {1}), kErrResourceBadFormat},
      {"unknown directory kind", "KICO", Patched(kico, 2, {3}), kErrResourceBadFormat},
      {"no images", "KICO", Patched(kico, 4, {0, 0}), kErrResourceBadFormat},
      {"count overruns the entries", "KICO", Patched(kico, 4, {0xFF, 0xFF}), kErrRecordTooShort},
      {"image inside the directory", "KICO", Patched(kico, 6 + 12, {6, 0, 0, 0}), kErrResourceBadFormat},
      {"image past the end", "KICO", Patched(kico, 6 + 8, {0xFF, 0xFF, 0, 0}), kErrRecordTooShort},
      {"image offset wraps", "KICO", Patched(kico, 6 + 12, {0xFF, 0xFF, 0xFF, 0xFF}), kErrRecordTooShort},
      {"empty image", "KICO", Patched(kico, 6 + 8, {0, 0, 0, 0}), kErrResourceBadFormat},
      {"count overruns the items", "KDLG", Patched(kdlg, 14, {0xFF, 0xFF}), kErrRecordTooShort},
      {"unknown item kind", "KDLG", Patched(kdlg, 18, {12}), kErrResourceBadFormat},
      {"item number 0", "KDLG", Patched(kdlg, 16, {0, 0}), kErrResourceBadFormat},
      {"item number twice", "KDLG", Patched(kdlg, 16, {0, 3}), kErrResourceBadFormat},
      {"a byte after the items", "KDLG", Patched(kdlg, kdlg.size(), {0}), kErrRecordBadSize},
  };
  for (const Case& c : cases) {
    bool kept = false;
    // The parser gets the patched length, so appended bytes are part of what it sees. The lookup
    // with at throws on a type that has no row in ParserCases.
    EXPECT_EQ(parsers.at(c.type)(c.bytes, c.bytes.size(), &kept), c.status) << c.type << ": " << c.what;
    EXPECT_TRUE(kept) << c.type << ": " << c.what;
  }
}

}  // namespace
