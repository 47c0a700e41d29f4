// The colour resources of a scheme from a resource file the resource
// compiler builds: 'clut' made into 'KCOL' with its filler entries, tables
// grown to their full count, the background pixel patterns and the colour
// and Windows icons by the style record's ids, drawn and probed, the order
// in which the windows are redrawn, and the windows' background colour.
#include "ui/colour_resources.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "docs/preference_fields.h"
#include "platform/bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/standin_windows.h"
#include "ui/window_records.h"

namespace fs = std::filesystem;

namespace {

// Writes resource source text, compiles it with the Python resource compiler and opens the result
// once for the suite, so the loaders run on real resource bytes. The generated colours are simple
// functions of the entry number, which lets a test work out an expected value instead of storing
// it. A test puts resource ids into the zeroed style record, calls a loader and inspects the
// global tables, patterns and icons it fills. Those globals outlive a test, so tests load or
// dispose of what they depend on first.
constexpr int16_t kClut10 = 300, kClut256 = 301, kShortTable = 310, kFullTable = 311;

// Entry k of the generated 'clut's: red k, green 255 - k, blue 7 (as
// bytes); of the 'KCOL's: red 255 - k, green 9, blue 0.
std::string ClutSource(int16_t id, int entries) {
  // A byte k is written as the 16-bit value k * 0x101, so 10 becomes 0x0A0A and its high byte is
  // again 10. Blue is 0x07FF to show that the high byte is taken and not rounded, which would give
  // 8.
  std::string text = "resource 'clut' " + std::to_string(id) + " { seed 1";
  for (int k = 0; k < entries; ++k)
    text += " entry " + std::to_string(k) + " rgb " + std::to_string(k * 0x101) + " " +
            std::to_string((255 - k) * 0x101) + " 0x07FF";
  return text + " }\n";
}

std::string SchemeTableSource(int16_t id, int entries) {
  std::string text = "resource 'KCOL' " + std::to_string(id) + " {";
  // Entries carry no number here, so their order is their index. Red falls as the index rises,
  // which keeps these tables distinct from the ones made from a 'clut'.
  for (int k = 0; k < entries; ++k) text += std::string(k ? "," : "") + " entry " + std::to_string(255 - k) + " 9 0";
  return text + " }\n";
}

// The gaps matter to the tests: 'cicn' has 600, 601 and 602, but 'KICO' has no 601. The icon mask
// F0 over 90 covers the whole first row of four pixels and only the outer two of the second.
const char kPatternsAndIcons[] = R"(
resource 'ppat' 400 { pattern "AA55AA55AA55AA55" size 2 2 depth 8 pixels "0001 0203"
  entry 0 rgb 0xFFFF 0 0  entry 1 rgb 0 0xFFFF 0  entry 2 rgb 0 0 0xFFFF  entry 3 rgb 0x8080 0x8080 0x8080 }
resource 'ppat' 401 { pattern "FF00FF00FF00FF00" }
resource 'cicn' 500 { size 4 2 depth 8 mask "F000 9000" bitmap "F000 9000" pixels "00010203 03020100"
  entry 0 rgb 0xFFFF 0 0  entry 1 rgb 0 0xFFFF 0  entry 2 rgb 0 0 0xFFFF  entry 3 rgb 0 0 0 }
resource 'cicn' 600 { size 4 2 depth 8 mask "F000 9000" bitmap "F000 9000" pixels "00000000 00000000"
  entry 0 rgb 0x1200 0x3400 0x5600 }
resource 'cicn' 601 { size 4 2 depth 8 mask "F000 9000" bitmap "F000 9000" pixels "00000000 00000000"
  entry 0 rgb 0 0 0 }
resource 'cicn' 602 { size 4 2 depth 8 mask "F000 9000" bitmap "F000 9000" pixels "00000000 00000000"
  entry 0 rgb 0 0 0 }
resource 'KICO' 600 { image 16 16 bits 32 bytes "00112233" }
resource 'KICO' 602 { image 32 32 bits 32 bytes "00112233" }
)";

// The file is opened for writing because the loader adds converted tables to it. Such additions
// remain for the later tests of the suite.
class ColourResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = MakeTestFolder("colour-resources");
    WriteFileBytes(folder + "/scheme.r", ClutSource(kClut10, 10) + ClutSource(kClut256, 256) +
                                             SchemeTableSource(kShortTable, 5) + SchemeTableSource(kFullTable, 117) +
                                             kPatternsAndIcons);
    // Three steps up from the test data path give the source root, under which the compiler script
    // lies.
    const fs::path root = fs::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path();
    const std::string command = "python3 '" + (root / "tools/rescomp/rescomp.py").string() + "' compile -o '" + folder +
                                "/scheme.rsrc' '" + folder + "/scheme.r' > '" + folder + "/log' 2>&1";
    // The value is a wait status, so the exit code means something only after a normal exit. The
    // compiler's output went to the log, which is printed if this fails.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(folder + "/log");
    FileSpec spec = SpecOfPath(folder + "/scheme");
    file_ = TbResourceFileOpen(&spec, kResPermReadWrite);
    ASSERT_NE(file_, -1);
  }
  static void TearDownTestSuite() {
    // Patterns made from the file are let go before it is closed.
    DisposeSchemePatterns();
    if (file_ != -1) TbResourceFileClose(file_);
    file_ = -1;
  }
  void SetUp() override {
    // The handle is still -1 if the compiler failed or the file did not open, and then no test can
    // run.
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
    // Id 0 means no resource, so a test sets just the ids it wants to see loaded.
    std::memset(gStyle, 0, sizeof gStyle);
  }

  // Returns a copy, so tests can cut or change the bytes without touching the resource. A handle
  // that gives no pointer yields an empty vector.
  static std::vector<uint8_t> Bytes(Handle h) {
    int32_t size = 0;
    const auto* p = static_cast<const uint8_t*>(TbHandleDerefSized(h, &size));
    return p == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(p, p + size);
  }

  static int16_t file_;
};

int16_t ColourResources::file_ = -1;

bool Same(const TbRGBColor& a, const TbRGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

TEST_F(ColourResources, ClutBecomesSchemeTableWithFillerEntries) {
  struct Case {
    int16_t id;
    int entries;
    uint16_t count;  // after loading
    bool grown;
  } cases[] = {
      // The 'clut''s size field (9) is grown to the full count.
      {kClut10, 10, kSchemeColorCount, true},
      // 256 entries: the first 117 are kept, the size field 255 stays.
      {kClut256, 256, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Without this the loader could find a ready 'KCOL' and the conversion would not be tested.
    ASSERT_EQ(TbResourceGet(FourCC("KCOL"), c.id), 0u);
    EXPECT_EQ(LoadSchemeColorTable(c.id, false), c.grown);
    ASSERT_NE(gSchemeColorTable, 0u);
    EXPECT_EQ(SchemeColorTableCount(gSchemeColorTable), c.count);
    const std::vector<uint8_t> table = Bytes(gSchemeColorTable);
    ASSERT_EQ(table.size(), size_t(kSchemeColorTableBytes));
    const int real = c.entries < kSchemeColorCount ? c.entries : kSchemeColorCount;
    for (int k = 0; k < kSchemeColorCount; ++k) {
      // Two bytes of count come first, then four bytes per entry, so entry 11 starts at byte 46.
      const uint8_t* entry = &table[2 + 4 * k];
      if (k < real) {
        EXPECT_EQ(entry[0], k) << k;
        EXPECT_EQ(entry[1], 255 - k) << k;
        EXPECT_EQ(entry[2], 7) << k;
      } else {
        EXPECT_EQ(std::memcmp(entry, kSchemeColorFiller, 4), 0) << k;
      }
    }
    // With 10 real entries, number 11 is filler and reads as DE00, AD00, C000. With 256 it is
    // real: red 0x0B00, green 0xF400, blue 0x0700.
    const TbRGBColor entry11 =
        real > 11 ? TbRGBColor{11 << 8, (255 - 11) << 8, 7 << 8} : TbRGBColor{0xDE00, 0xAD00, 0xC000};
    EXPECT_TRUE(Same(gSchemeColor11, entry11));
    // The table was added to the current file and reads back as a 'KCOL'.
    Handle stored = TbResourceGetInCurrent(FourCC("KCOL"), c.id);
    EXPECT_EQ(stored, gSchemeColorTable);
    const std::vector<uint8_t> bytes = Bytes(stored);
    ASSERT_GE(bytes.size(), 2u);
    // The count is stored high byte first, and the grown value must be in the resource too.
    EXPECT_EQ(bytes[0] << 8 | bytes[1], c.count);
  }
}

TEST_F(ColourResources, ConversionOfTheClutBytesAlone) {
  Handle clut = TbResourceGet(FourCC("clut"), kClut10);
  ASSERT_NE(clut, 0u);
  std::vector<uint8_t> bytes = Bytes(clut);
  Handle table = NewSchemeColorTableFromClut(bytes.data(), bytes.size());
  ASSERT_NE(table, 0u);
  // Conversion alone keeps the count of 9 although the block already has room for 117 entries.
  // Entries 9 and 116 are the last real one and the last filler.
  EXPECT_EQ(SchemeColorTableCount(table), 9);  // not yet grown
  TbRGBColor color;
  EXPECT_TRUE(SchemeColorAt(table, 9, &color));
  EXPECT_TRUE(Same(color, TbRGBColor{9 << 8, (255 - 9) << 8, 7 << 8}));
  EXPECT_TRUE(SchemeColorAt(table, 116, &color));
  EXPECT_TRUE(Same(color, TbRGBColor{0xDE00, 0xAD00, 0xC000}));
  // Past the block: black and false, whatever the count says.
  EXPECT_FALSE(SchemeColorAt(table, 117, &color));
  // The colour checked next is the one this call wrote: a refused index sets black and does not
  // leave the value from entry 116.
  EXPECT_FALSE(SchemeColorAt(table, -1, &color));
  EXPECT_TRUE(Same(color, TbRGBColor{0, 0, 0}));
  // This table was never added to a file, so the test owns it and disposes of it.
  TbHandleDispose(table);
  // A damaged 'clut' makes no table.
  bytes.resize(bytes.size() - 1);
  EXPECT_EQ(NewSchemeColorTableFromClut(bytes.data(), bytes.size()), 0u);
  TbResourceRelease(clut);
}

TEST_F(ColourResources, StoredTablesGrowAndFeedTheSettings) {
  // The editor colours land in the first 12 bytes of the settings block.
  std::memset(gSettingsHead, 0, sizeof gSettingsHead);
  // A colour is three 16-bit fields, 6 bytes, so colour 1 starts at byte 6.
  const auto editorColour = [](int32_t n) {
    return TbRGBColor{LoadField<uint16_t>(gSettingsHead, n * 6), LoadField<uint16_t>(gSettingsHead, n * 6 + 2),
                      LoadField<uint16_t>(gSettingsHead, n * 6 + 4)};
  };

  // Loaded with false first, while the settings are still zero, to show that the editor colours
  // are left alone. The later load with true copies entries 30 and 31, with reds 0xE100 and
  // 0xE000.
  EXPECT_TRUE(LoadSchemeColorTable(kShortTable, false));
  EXPECT_EQ(SchemeColorTableCount(gSchemeColorTable), kSchemeColorCount);
  EXPECT_EQ(TbHandleSize(gSchemeColorTable), kSchemeColorTableBytes);
  TbRGBColor color;
  ASSERT_TRUE(SchemeColorAt(gSchemeColorTable, 4, &color));
  EXPECT_TRUE(Same(color, TbRGBColor{(255 - 4) << 8, 0x0900, 0}));
  EXPECT_TRUE(Same(editorColour(0), TbRGBColor{0, 0, 0}));

  // False here means that nothing had to grow, not that the load failed; the missing and damaged
  // tables below return false as well. The global handle tells the two apart.
  EXPECT_FALSE(LoadSchemeColorTable(kFullTable, true));
  EXPECT_EQ(SchemeColorTableCount(gSchemeColorTable), kSchemeColorCount);
  EXPECT_TRUE(Same(gSchemeColor11, TbRGBColor{(255 - 11) << 8, 0x0900, 0}));
  EXPECT_TRUE(Same(editorColour(0), TbRGBColor{(255 - 30) << 8, 0x0900, 0}));
  EXPECT_TRUE(Same(editorColour(1), TbRGBColor{(255 - 31) << 8, 0x0900, 0}));

  // Neither a 'KCOL' nor a 'clut': the loaded table is let go.
  EXPECT_FALSE(LoadSchemeColorTable(999, true));
  EXPECT_EQ(gSchemeColorTable, 0u);

  // A 'KCOL' too short for its count is no table.
  const uint8_t oneByte = 0;
  Handle damaged = 0;
  // One byte cannot even hold the two-byte count.
  ASSERT_EQ(TbHandleFromBytes(&oneByte, &damaged, 1), noErr);
  TbResourceAdd(damaged, FourCC("KCOL"), 320, nullptr);
  ASSERT_EQ(TbResourceLastError(), noErr);
  TbResourceWrite(damaged);
  EXPECT_FALSE(LoadSchemeColorTable(320, true));
  EXPECT_EQ(gSchemeColorTable, 0u);
  // A failed load must keep the editor colours of the last good one, even with the flag set.
  EXPECT_TRUE(Same(editorColour(0), TbRGBColor{(255 - 30) << 8, 0x0900, 0}));
}

TEST_F(ColourResources, SchemePatternsLoadUntilOneIsMissing) {
  // Patterns 0 to 8 from bytes 14-30, 9 to 12 from bytes 610-616.
  for (uint16_t offset = 14; offset <= 30; offset += 2) StoreField<int16_t>(gStyle, offset, 400);
  StoreField<int16_t>(gStyle, 610, 401);
  StoreField<int16_t>(gStyle, 612, 999);  // missing: pattern 10 ends the loading
  // Pattern 11 has a valid id, so finding it empty proves that loading stopped at 10 and did not
  // just skip it.
  StoreField<int16_t>(gStyle, 614, 400);

  for (bool skipTwo : {false, true}) {
    SCOPED_TRACE(skipTwo);
    // Empties the slots first, so that patterns 5 and 6 from the first round cannot be mistaken
    // for loaded ones in the second.
    DisposeSchemePatterns();
    LoadSchemePatterns(skipTwo);
    for (int i = 0; i < kSchemePatternCount; ++i) {
      // The skipped pair leaves holes but does not end the loading: 7, 8 and 9 must still be
      // there.
      const bool loaded = i <= 9 && !(skipTwo && (i == 5 || i == 6));
      EXPECT_EQ(gSchemePatterns[i] != nullptr, loaded) << i;
    }
    ASSERT_NE(gSchemePatterns[9], nullptr);
    EXPECT_EQ(gSchemePatterns[9]->patType, 0);
  }

  // Drawn as a window background: tiled from the surface's corner.
  DrawSurface* surface = DrawSurfaceNew(8, 8);
  TbPort* port = TbPortNewOnSurface(surface);
  TbPortCurrentSet(port);
  TbBackPixPatternSet(gSchemePatterns[0]);
  // The area starts at an odd corner on purpose. Tiled from the surface's corner, (2, 2) is the
  // pattern's pixel (0, 0), red; tiled from the area's own corner it would be (1, 1), grey.
  const Rect area{1, 1, 5, 5};
  TbPixPatternRectErase(&area);
  EXPECT_EQ(DrawSurfacePixel(surface, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(DrawSurfacePixel(surface, 3, 2), 0xFF00FF00u);
  EXPECT_EQ(DrawSurfacePixel(surface, 2, 3), 0xFF0000FFu);
  EXPECT_EQ(DrawSurfacePixel(surface, 3, 3), 0xFF808080u);
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), 0u);
  // The port still has pattern 0 as its background, so disposing must also take it out of the
  // port.
  DisposeSchemePatterns();
  EXPECT_EQ(TbBackPixPatternGet(), nullptr);
  TbPortDispose(port);
  DrawSurfaceFree(surface);
}

TEST_F(ColourResources, SchemeIconsByTheStyleRecordsIds) {
  StoreField<int16_t>(gStyle, 584, 500);
  StoreField<int16_t>(gStyle, 38, 0);     // none
  StoreField<int16_t>(gStyle, 62, 600);   // 600 and 601
  StoreField<int16_t>(gStyle, 320, 999);  // missing
  StoreField<int16_t>(gStyle, 36, 500);
  StoreField<int16_t>(gStyle, 8, 600);  // 600 to 602, and the Windows icons
  LoadSchemeIcons(32);
  // Slot 0 comes from byte 584, 1 from 38, 2 and 3 from 62, 4 from 320, 5 from 36 and 6 to 8 from
  // byte 8. A missing icon leaves its own slot empty and, unlike a missing pattern, does not stop
  // the ones after it.
  const bool loaded[kSchemeIconCount] = {true, false, true, true, false, true, true, true, true};
  for (int i = 0; i < kSchemeIconCount; ++i) EXPECT_EQ(gSchemeIcons[i] != nullptr, loaded[i]) << i;
  const bool windowsIcon[kSchemeWinIconCount] = {true, false, true};
  for (int j = 0; j < kSchemeWinIconCount; ++j) {
    SCOPED_TRACE(j);
    // The packed record's fields are read by value.
    const Handle icon = gSchemeWinIcons[j].icon;
    const OSType tag = gSchemeWinIcons[j].tag;
    const int16_t size = gSchemeWinIcons[j].size;
    EXPECT_EQ(icon != 0, windowsIcon[j]);
    // Adding j changes the last character of the tag: TRK0, TRK1, TRK2. The tag and size are set
    // even where the icon is missing.
    EXPECT_EQ(tag, FourCC("TRK0") + OSType(j));
    EXPECT_EQ(size, 32);
  }
  // Left uninitialised, so the zero handle checked below must have been written by the failed
  // call.
  WindowsIconRecord record;
  EXPECT_EQ(LoadWindowsIconRecord(&record, 601, 48, FourCC("TRK1")), kErrUnimplemented);
  EXPECT_EQ(Handle(record.icon), 0u);

  // Drawn twice its size: the mask keeps the pixels it clears.
  DrawSurface* surface = DrawSurfaceNew(16, 8);
  DrawSurfaceFill(surface, 0xFFFFFFFF);
  TbPort* port = TbPortNewOnSurface(surface);
  TbPortCurrentSet(port);
  // The fields are top, left, bottom, right: 8 wide and 4 high for a 4 by 2 icon. Point (x, y)
  // shows source pixel ((x - 4) / 2, (y - 2) / 2), so (10, 5) is pixel (3, 1), red, and (6, 4) is
  // (1, 1), which the mask leaves white.
  const Rect rect{2, 4, 6, 12};
  TbColorIconPlot(&rect, gSchemeIcons[0]);
  const struct {
    int x, y;
    uint32_t pixel;
  } probes[] = {
      {4, 2, 0xFFFF0000},  {5, 3, 0xFFFF0000}, {6, 2, 0xFF00FF00},  {8, 3, 0xFF0000FF},
      {11, 2, 0xFF000000}, {4, 4, 0xFF000000}, {6, 4, 0xFFFFFFFF},  {9, 5, 0xFFFFFFFF},
      {10, 5, 0xFFFF0000}, {3, 2, 0xFFFFFFFF}, {12, 2, 0xFFFFFFFF}, {4, 6, 0xFFFFFFFF},
  };
  for (const auto& p : probes) EXPECT_EQ(DrawSurfacePixel(surface, p.x, p.y), p.pixel) << p.x << "," << p.y;
  TbPortDispose(port);
  DrawSurfaceFree(surface);

  // A damaged icon is no icon.
  Handle resource = TbResourceGet(FourCC("cicn"), 500);
  ASSERT_NE(resource, 0u);
  std::vector<uint8_t> bytes = Bytes(resource);
  TbResourceRelease(resource);
  TbColorIcon* icon = nullptr;
  // One byte short is reported as a cut record, while the narrow mask below is a format error.
  // Neither may set the icon pointer.
  EXPECT_EQ(TbColorIconFromRecord(bytes.data(), bytes.size() - 1, &icon), kErrRecordTooShort);
  // The mask's right edge (after the 50-byte pixel map and the mask's
  // address, row bytes, top, left and bottom): narrower than the image.
  constexpr size_t kMaskRight = 62;
  bytes[kMaskRight] = 0;
  bytes[kMaskRight + 1] = 3;
  EXPECT_EQ(TbColorIconFromRecord(bytes.data(), bytes.size(), &icon), kErrResourceBadFormat);
  EXPECT_EQ(icon, nullptr);

  // A scheme without icons leaves every slot empty.
  std::memset(gStyle, 0, sizeof gStyle);
  // The slots are full from the first load, so this also shows that a new load clears old icons.
  LoadSchemeIcons(32);
  for (TbColorIcon* icon : gSchemeIcons) EXPECT_EQ(icon, nullptr);
  for (const WindowsIconRecord& r : gSchemeWinIcons) EXPECT_EQ(Handle(r.icon), 0u);
}

TEST_F(ColourResources, TheWindowsBackgroundColourGoesToTheCurrentPortOrToEveryListedOne) {
  constexpr TbRGBColor kGrey{0x4000, 0x4000, 0x4000};
  DrawSurface* surface = DrawSurfaceNew(4, 4);
  TbPort* listed[2] = {TbPortNewOnSurface(surface), TbPortNewOnSurface(surface)};
  TbPort* unlisted = TbPortNewOnSurface(surface);
  // The record without a port is linked between the other two, so the walk has to pass over it and
  // still reach the last.
  WindowRecord records[3];
  records[0].port = listed[0];
  records[2].port = listed[1];  // records[1] has no port
  for (WindowRecord& r : records) LinkWindowRecord(&r);
  const TbRGBColor entry79{(255 - 79) << 8, 0x0900, 0};
  // A setting of four zero bytes counts as none and falls back to scheme entry 79, here red
  // 0xB000, and then to white when no table is loaded.
  const struct Case {
    const char* name;
    ColourSetting setting;
    int16_t table;  // 0: no scheme table
    bool all;
    TbRGBColor expected;
  } cases[] = {
      {"the setting, to every window", {0x12, 0x34, 0x56, 0}, kFullTable, true, {0x1200, 0x3400, 0x5600}},
      {"no setting: the scheme's colour", {0, 0, 0, 0}, kFullTable, true, entry79},
      {"no setting, no scheme: white", {0, 0, 0, 0}, 0, true, {0xFFFF, 0xFFFF, 0xFFFF}},
      {"the current port alone", {0x12, 0x34, 0x56, 0}, kFullTable, false, {0x1200, 0x3400, 0x5600}},
  };
  StoreField<int16_t>(gStyle, 14, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.table != 0) {
      LoadSchemeColorTable(c.table, false);
    } else {
      LoadSchemeColorTable(999, false);  // none: the loaded one is let go
    }
    gWindowBackColorSetting = c.setting;
    // Grey is none of the expected colours, so a port that was not touched can be recognised.
    for (TbPort* port : {listed[0], listed[1], unlisted}) {
      TbPortCurrentSet(port);
      TbColorBackSet(&kGrey);
    }
    DisposeSchemePatterns();
    // Applying the colour releases the patterns, so they are loaded anew for each case to give
    // that something to release.
    LoadSchemePatterns(false);
    ASSERT_NE(gSchemePatterns[0], nullptr);
    // The current port is one that no record lists. With the flag it must stay grey and still be
    // current afterwards; without it, it alone changes.
    TbPortCurrentSet(unlisted);
    ApplyBackColorToWindows(c.all);
    EXPECT_EQ(TbPortCurrentGet(), unlisted);
    for (TbPort* port : listed) EXPECT_TRUE(Same(port->backColor, c.all ? c.expected : kGrey));
    EXPECT_TRUE(Same(unlisted->backColor, c.all ? kGrey : c.expected));
    for (TbPixPattern* pattern : gSchemePatterns) EXPECT_EQ(pattern, nullptr);  // released
  }
  gWindowBackColorSetting = ColourSetting{0, 0, 0, 0};
  // The records live on this stack, so they leave the window list before the function ends, and
  // before their ports are disposed of.
  for (WindowRecord& r : records) UnlinkWindowRecord(&r);
  for (TbPort* port : {listed[0], listed[1], unlisted}) TbPortDispose(port);
  DrawSurfaceFree(surface);
}

TEST(ColourSchemeRedraw, WindowsAreRedrawnInTheirOrder) {
  // The request log is shared, so earlier entries are dropped before the redraw.
  SchemeWindowRequests().clear();
  RedrawAfterSchemeChange();
  using W = SchemeWindow;
  // The whole list is compared, so a window left out, asked for twice, moved or given another
  // letter fails the test.
  const std::vector<std::pair<SchemeWindow, char>> expected = {
      {W::kTransport, 'c'},     {W::kGraphicEditor, 'i'},
      {W::kTracks, 'c'},        {W::kEventEditor, 'r'},
      {W::kSections, 'i'},      {W::kNotePad, 'i'},
      {W::kMixer, 'i'},         {W::kMarkers, 'r'},
      {W::kRemoteControl, 'r'}, {W::kEffects, 'i'},
      {W::kGenerator, 'i'},     {W::kJukebox, 'i'},
      {W::kPlugIns, 'i'},       {W::kSectionEventEditor, 'r'},
  };
  EXPECT_EQ(SchemeWindowRequests(), expected);
}

}  // namespace
