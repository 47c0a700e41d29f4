// Colour-scheme text files: the field lines and colour lists of the text
// as a table of cases, the reasons a text stops with their line numbers,
// and whole files read by the folder walk into the add-on resource file,
// with their pictures, ids that last, the factory names refused and a
// damaged file that leaves the others as they are.
#include "ui/colour_scheme_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/program_folders.h"
#include "docs/folder_walk.h"
#include "docs/preferences_resources.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/dialogs/dialog.h"
#include "tests/support/journal_texts.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/toolkit/style_pictures.h"

namespace {

const std::string kHead = "KestelColorScheme \"Test\"\r\n{\r\n";

// What one parse leaves behind. The parse result, the record and the table mean something only
// when `header` is true.
struct Parsed {
  bool header;
  std::string name;
  SchemeTextParse parse;
  std::vector<uint8_t> record;
  std::vector<uint8_t> table;
};

// Runs the two parsing steps in the order they need: the header first, then the fields from where
// the scan stands. Both buffers start as 0xEE, so a byte the parser ought to zero but leaves alone
// shows up in a comparison.
Parsed Parse(const std::string& text) {
  Parsed out{false, "", {}, std::vector<uint8_t>(kStyleRecordBytes, 0xEE),
             std::vector<uint8_t>(kSchemeColorTableBytes, 0xEE)};
  SchemeTextScan scan = StartSchemeTextScan(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  Str255 name;
  out.header = ReadSchemeHeader(&scan, name);
  out.name = std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  // Skipped after a bad header, which leaves `parse` with its zero values and both buffers still
  // full of 0xEE.
  if (out.header) out.parse = ParseSchemeFields(&scan, out.record.data(), out.table.data(), nullptr, nullptr);
  return out;
}

// The line a text's `marker` stands on, counted as the parser counts them:
// 0 before the first line end.
int32_t LineOf(const std::string& text, const std::string& marker) {
  // Takes the first place the marker occurs, so a marker must not also stand earlier in the text.
  // An absent marker gives npos, and then every line end is counted. For kHead followed by a DBYT
  // line and a RECT line, "RECT" gives 3.
  const std::string before = text.substr(0, text.find(marker));
  return int32_t(std::count(before.begin(), before.end(), '\n'));
}

// Copies the number in the machine's own byte order, the order in which the record is expected to
// hold its words.
std::vector<uint8_t> Word16(int16_t value) {
  std::vector<uint8_t> bytes(2);
  std::memcpy(bytes.data(), &value, 2);
  return bytes;
}

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// ---------------------------------------------------------------------------

TEST(SchemeText, FieldLinesWriteTheirBytesWhereTheRulesPutThem) {
  // Bytes expected at an offset from the start of the record. Bytes outside the listed spans are
  // not compared.
  struct Expect {
    int32_t offset;
    std::vector<uint8_t> bytes;
  };
  struct Case {
    const char* what;
    std::string fields;
    std::vector<Expect> expect;
  };
  // An ST31 field takes 32 bytes, a length byte and 31 characters, so these two names lie on
  // either side of its limit.
  const std::string name31(31, 'n'), name32(32, 'n');
  // Bits fill a byte from the lowest up. In the excess case BB03 sets bit 0 and moves to bit 3,
  // BB07 sets bit 3 (0x08) and would reach bit 10, so the next field starts at bit 0 of byte 1,
  // not bit 2: 0x09, 0x01. In the rectangle case the first bit is overwritten by the rectangle's
  // first word, but bit position 1 survives the 8 bytes, so the last BB01 sets 0x02 in byte 8.
  const Case cases[] = {
      {"eight one-bit fields fill a byte, the next field follows it",
       Repeat("BB01 = 1\r\n", 8) + "DBYT = 7\r\n", {{0, {0xFF, 7}}}},
      {"two four-bit fields set bits 0 and 4 only", "BB04 = 1\r\nBB04 = 1\r\n", {{0, {0x11, 0}}}},
      {"a W field of 12 sets one bit and moves one byte on", "WB12 = 1\r\nDBYT = 9\r\n", {{0, {0x01, 9}}}},
      {"a zero value clears its bit", "BB01 = 1\r\nBB01 = 1\r\nBB01 = 0\r\n", {{0, {0x03}}}},
      {"an excess of bits is not carried", "BB03 = 1\r\nBB07 = 1\r\nBB01 = 1\r\n", {{0, {0x09, 0x01}}}},
      {"a word field starts a new byte of bits", "BB01 = 1\r\nDWRD = 258\r\nBB01 = 1\r\n",
       {{0, Word16(258)}, {2, {0x01}}}},
      {"a field written inside a byte of bits is written at that byte", "BB02 = 1\r\nDBYT = 64\r\n",
       {{0, {64, 0}}}},
      {"a rectangle leaves the bit position", "BB01 = 1\r\nRECT = (1,2,3,4)\r\nBB01 = 1\r\n",
       {{0, {0x01}}, {8, {0x02}}}},
      {"a word line without its = leaves two zero bytes", "DWRD\r\nDWRD = 5\r\n", {{0, {0, 0}}, {2, Word16(5)}}},
      {"a rectangle is top, left, bottom, right", "RECT = (1,2,3,4)\r\n",
       {{0, Word16(1)}, {2, Word16(2)}, {4, Word16(3)}, {6, Word16(4)}}},
      {"negative numbers and a sign", "DWRD = -300\r\nDBYT = +12\r\n", {{0, Word16(-300)}, {2, {12}}}},
      {"numbers stop at the first other character", "DWRD = 12x4\r\n", {{0, Word16(12)}}},
      {"no digits give 0", "DWRD = x\r\nDBYT = 3\r\n", {{0, {0, 0, 3}}}},
      {"a number picture id", "RSID = 1122\r\n", {{0, Word16(1122)}}},
      {"a short string with blanks", "ST31 = \"Deep blue sea\"\r\nDBYT = 1\r\n",
       {{0, {13, 'D', 'e', 'e', 'p', ' ', 'b', 'l', 'u', 'e', ' ', 's', 'e', 'a'}}, {32, {1}}}},
      {"31 characters still fit", "ST31 = \"" + name31 + "\"\r\n", {{0, {31, 'n'}}, {31, {'n'}}}},
      {"32 characters leave the field zero", "ST31 = \"" + name32 + "\"\r\nDBYT = 2\r\n",
       {{0, std::vector<uint8_t>(32, 0)}, {32, {2}}}},
      {"a word that is no key is passed over", "Background colour\r\nDBYT = 6\r\n", {{0, {6}}}},
      {"keys are case-sensitive", "dbyt = 6\r\nDBYT = 4\r\n", {{0, {4}}}},
      {"line feeds alone end lines too", "DWRD\nDWRD = 5\n", {{0, {0, 0}}, {2, Word16(5)}}},
      {"the record is zeroed first", "DBYT = 1\r\n", {{1, std::vector<uint8_t>(kStyleRecordBytes - 1, 0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = Parse(kHead + c.fields);
    ASSERT_TRUE(parsed.header);
    EXPECT_EQ(parsed.name, "Test");
    EXPECT_EQ(parsed.parse.reason, 0);
    // None of these texts has a CLUT line, so no colour table may be reported.
    EXPECT_FALSE(parsed.parse.colours);
    for (const Expect& e : c.expect)
      EXPECT_EQ(std::vector<uint8_t>(parsed.record.begin() + e.offset, parsed.record.begin() + e.offset + e.bytes.size()),
                e.bytes)
          << "at byte " << e.offset;
  }
}

TEST(SchemeText, AStoppedTextGivesItsReasonAndLineAndKeepsWhatCameBefore) {
  // 1780 bytes of fields, then word lines until one would pass the record.
  const std::string filled = Repeat("ST31 = \"x\"\r\n", 55) + Repeat("DWRD = 1\r\n", 10);
  // 14 more words bring the 1780 bytes to 1808, the full record, so "DWRD = 8" is the first line
  // that does not fit. The 25 lines after it check that the first failing line is reported and
  // that parsing does not go on.
  const std::string pastEnd = kHead + filled + Repeat("DWRD = 7\r\n", 14) + "DWRD = 8\r\n" + Repeat("DWRD = 7\r\n", 25);
  // 13 words reach byte 1806, DBYT takes that byte and BB08 fills byte 1807 up to its last bit.
  // The single bit of BB01 then has no byte left to go to.
  const std::string lastBits = kHead + filled + Repeat("DWRD = 7\r\n", 13) + "DBYT = 1\r\nBB08 = 1\r\nBB01 = 1\r\n";
  struct Case {
    const char* what;
    std::string text;
    int16_t reason;
    std::string marker;  // the text of the line reported
  };
  // A RECT without a value must be reported on its own line, not on the DBYT line after it. Where
  // the bracket is missing, the blank line is passed over and the line of the first other word is
  // reported.
  const Case cases[] = {
      {"a field past the record's end", pastEnd, kSchemeReasonPastRecord, "DWRD = 8"},
      {"a bit field past the record's end", lastBits, kSchemeReasonPastRecord, "BB01"},
      {"a blank after a comma", kHead + "DBYT = 1\r\nRECT = (1, 2,3,4)\r\n", kSchemeReasonRect, "RECT"},
      {"a rectangle without its last bracket", kHead + "RECT = (1,2,3,4\r\n", kSchemeReasonRect, "RECT"},
      {"a rectangle missing a number", kHead + "RECT = (1,,3,4)\r\n", kSchemeReasonRect, "RECT"},
      {"a rectangle without a value", kHead + "RECT =\r\nDBYT = 3\r\n", kSchemeReasonRect, "RECT"},
      {"no curly bracket", "KestelColorScheme \"Test\"\r\n\r\nDBYT = 1\r\n", kSchemeReasonBracket, "DBYT"},
      {"nothing after the name", "KestelColorScheme \"Test\"", kSchemeReasonBracket, "\"Test\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = Parse(c.text);
    // The header covers only the key word and the quoted name. A missing bracket is therefore
    // found by the field parser and comes back as a reason, not as a bad header.
    ASSERT_TRUE(parsed.header);
    EXPECT_EQ(parsed.parse.reason, c.reason);
    EXPECT_EQ(parsed.parse.line, LineOf(c.text, c.marker));
    EXPECT_FALSE(parsed.parse.colours);
  }
  // What came before the stop is kept, and nothing at or past the end is
  // written.
  const Parsed parsed = Parse(pastEnd);
  // The last word of the record is the 7 of the final line that fitted, so the 8 was not written
  // over it.
  EXPECT_EQ(std::vector<uint8_t>(parsed.record.end() - 2, parsed.record.end()), Word16(7));
  // Byte 1760 is the first after the 55 strings of 32 bytes, the low byte of the first "DWRD = 1".
  EXPECT_EQ(parsed.record[1760], 1);
  const Parsed bits = Parse(lastBits);
  EXPECT_EQ(bits.record[kStyleRecordBytes - 2], 1);
  // BB08 sets only the lowest bit of the eight it takes up, so the last byte is 0x01 and not 0xFF.
  EXPECT_EQ(bits.record[kStyleRecordBytes - 1], 0x01);
}

TEST(SchemeText, HeadersThatAreNoSchemeText) {
  const std::string name256(256, 'n');
  // In turn: a key word in the wrong case, a name without quotes, a name whose quote is not
  // closed, an empty text, and a name of 256 characters, one more than the length byte of a Str255
  // can count.
  for (const std::string& text : {std::string("kestelColorScheme \"A\"\r\n{\r\n"), std::string("KestelColorScheme A\r\n{"),
                                  std::string("KestelColorScheme \"A\r\n{"), std::string(""),
                                  "KestelColorScheme \"" + name256 + "\"\r\n{\r\n"}) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_FALSE(Parse(text).header);
  }
  // Extra blanks before the name are passed over while those inside the quotes are kept, and the
  // bracket may stand on the header's own line.
  const Parsed spaced = Parse("KestelColorScheme  \"Night  Sky\" {\r\nDBYT = 5\r\n");
  ASSERT_TRUE(spaced.header);
  EXPECT_EQ(spaced.name, "Night  Sky");
  EXPECT_EQ(spaced.record[0], 5);
}

TEST(SchemeText, ColourListsFillTheTableInOrder) {
  struct Case {
    const char* what;
    std::string colours;
    std::vector<uint32_t> entries;
  };
  std::string many;
  std::vector<uint32_t> first117;
  for (uint32_t i = 0; i < 130; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "#%06X\r\n", i * 0x010203u);
    many += line;
    if (i < kSchemeColorCount) first117.push_back(i * 0x010203u);
  }
  // Digits gather from the right, so "#12G456" stops after two of them and gives 0x000012, a blue
  // of 0x12, not a red.
  const Case cases[] = {
      {"three lines", "#FF0000\r\n#00ff80\r\n#123456\r\n", {0xFF0000, 0x00FF80, 0x123456}},
      {"other words between them are ignored", "#FF0000 red\r\nand so on\r\n#0000FF\r\n", {0xFF0000, 0x0000FF}},
      {"a colour at the very end without its line end is not taken", "#FF0000\r\n#00FF00", {0xFF0000}},
      {"reading stops at the first other character", "#12G456\r\n", {0x12}},
      {"at most 117 entries", many, first117},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = Parse(kHead + "DBYT = 1\r\nCLUT\r\n" + c.colours);
    ASSERT_EQ(parsed.parse.reason, 0);
    ASSERT_TRUE(parsed.parse.colours);
    // The count is stored high byte first and is the full 117 however few colours the text lists.
    EXPECT_EQ((parsed.table[0] << 8) | parsed.table[1], kSchemeColorCount);
    for (int32_t n = 0; n < kSchemeColorCount; ++n) {
      // Entries the text gives no colour for must be black, so zero stands in past the end of the
      // list.
      const uint32_t rgb = size_t(n) < c.entries.size() ? c.entries[size_t(n)] : 0;
      // Entries follow the 2-byte count, 4 bytes each: red, green, blue and a zero. Entry 3 thus
      // starts at byte 14.
      const uint8_t* entry = parsed.table.data() + 2 + 4 * n;
      EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4),
                (std::vector<uint8_t>{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0}))
          << "entry " << n;
    }
  }
  // A CLUT line without a single colour after it counts as no colours at all.
  EXPECT_FALSE(Parse(kHead + "CLUT\r\n \r\n").parse.colours);
  // A stop before "CLUT" builds no table.
  EXPECT_FALSE(Parse(kHead + "RECT = (1)\r\nCLUT\r\n#FF0000\r\n").parse.colours);
}

// ---------------------------------------------------------------------------
// Files read into the add-on resource file.

class StyleFiles : public ::testing::Test {
 protected:
  // The program's resource file is held in a static member shared by the tests, so it is closed
  // once after the last of them and not in TearDown.
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  // Gives each test an empty journal, its own folder of scheme files and a hook that answers
  // dialogs, so that no test waits for a user.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "colour_scheme_files_resources"));
    gProgramResFile = program_;
    folder_ = MakeTestFolder("KSTYLES");
    MessageJournalClear();
    messageBoxes_ = 0;
    // Requests with template id 0 are counted as message boxes and answered with the value
    // `overwrite_` has at that moment, so a test may change it between two imports. Other dialogs
    // get IDOK.
    WinSetModalHook([this](const ModalRequest& request, intptr_t* answer) {
      if (request.templateId == 0) ++messageBoxes_;
      *answer = request.templateId == 0 ? overwrite_ : IDOK;
      return true;
    });
  }
  // The add-on file and its pictures lie outside the test's folder. They must go after each test,
  // since the ids handed out depend on what the add-on file already holds.
  void TearDown() override {
    // The hook captures `this`, so it has to be removed before the fixture is destroyed.
    WinSetModalHook(nullptr);
    // Closed before the deletion below, as Windows by default refuses to delete a file that is
    // still open.
    CloseAddOn();
    ClosePreferencesResources();
    char folder[260];
    ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
    for (const char* name : {"AddOn.qtr", "AddOn.qtr.rsrc"}) NativeFileDelete((std::string(folder) + name).c_str());
    std::filesystem::remove_all(std::string(folder) + "jpegs");
    gProgramResFile = -1;
    TbResourceFileUse(program_);
  }
  // May be called when nothing is open. Setting the reference to -1 matters: Stored and the tests
  // read it as "no add-on file", and it keeps a closed file from being closed twice.
  static void CloseAddOn() {
    if (gAddOnResFile != -1) TbResourceFileClose(gAddOnResFile);
    gAddOnResFile = -1;
  }
  void Write(const std::string& name, const std::string& text) { WriteFileBytes(folder_ + "/" + name, text); }
  // Walks the test's folder as one import and returns how many schemes were stored. Faults in a
  // scheme text go to the journal, so the walk and the context status are expected to be noErr
  // even with damaged files present.
  int16_t ImportAll() {
    static const char* const kFilters[] = {kStyleFileSuffix};
    ScanContext context{};
    EXPECT_EQ(WalkFolderTreeWith(folder_.c_str(), ImportColorSchemeFile, &context, 0, 5, kFilters, 1), noErr);
    EXPECT_EQ(context.status, noErr);
    return context.stored;
  }
  // The bytes and id of the named resource of the add-on file itself; empty
  // when there is none.
  static std::vector<uint8_t> Stored(ResType type, const std::string& name, int16_t* id = nullptr) {
    if (gAddOnResFile == -1) return {};
    // The search works on the current resource file only, so the add-on file is made current for
    // its duration and the caller's file is put back at the end.
    const ResFileRef saved = TbResourceFileCurrent();
    TbResourceFileUse(gAddOnResFile);
    Handle resource = 0;
    // Indexes are 1-based, and the loop ends as soon as a resource of the wanted name is held.
    for (int16_t index = 1; resource == 0 && index <= TbResourceCountInCurrent(type); ++index) {
      resource = TbResourceGetIndexedInCurrent(type, index);
      Str255 entry;
      TbResourceInfoGet(resource, nullptr, nullptr, entry);
      // The comma joins both steps under the one `if`: a resource of another name is released and
      // the handle set back to 0, which keeps the loop going.
      if (Text(entry) != name) TbResourceRelease(resource), resource = 0;
    }
    std::vector<uint8_t> bytes;
    if (resource != 0) {
      int32_t size = 0;
      const auto* data = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
      // The bytes are copied out before the release, after which the handle's data may no longer
      // be used.
      bytes.assign(data, data + size);
      // `id` is written only when the resource is found, so callers set it to 0 beforehand.
      if (id != nullptr) TbResourceInfoGet(resource, id, nullptr, nullptr);
      TbResourceRelease(resource);
    }
    TbResourceFileUse(saved);
    return bytes;
  }
  // The first id tried for a name: its byte sum folded into 10005 to 32766, which fits a positive
  // int16_t. "Ocean" sums to 486 and gives 10491. Characters are taken as unsigned so that bytes
  // above 127 add to the sum.
  static int16_t IdOfName(const std::string& name) {
    int32_t sum = 0;
    for (unsigned char c : name) sum += c;
    return int16_t(sum % 22762 + 10005);
  }
  static std::string PicturePath(int16_t id) {
    char path[260];
    EXPECT_EQ(StylePicturePath(path, id, true), noErr);
    return path;
  }

  static inline ResFileRef program_ = -1;
  std::string folder_;
  int32_t messageBoxes_ = 0;
  // The answer to a message box. By default it refuses to overwrite a picture.
  intptr_t overwrite_ = IDNO;
};

TEST_F(StyleFiles, ASchemeFileIsStoredWithItsColourTableUnderIdsOfItsName) {
  Write("Ocean.KSTY", "KestelColorScheme \"Ocean\"\r\n{\r\nDWRD = 5\r\nDWRD = 9\r\nCLUT\r\n#102030\r\n#405060\r\n");
  Write("Notes.txt", "KestelColorScheme \"Notes\"\r\n{\r\n");
  Write("Lower.ksty", "KestelColorScheme \"Lower\"\r\n{\r\n");
  // Only Ocean counts: the suffix is matched with its case, so both "Notes.txt" and "Lower.ksty"
  // are passed over.
  EXPECT_EQ(ImportAll(), 1);
  EXPECT_TRUE(JournalTexts().empty());
  int16_t id = 0, tableId = 0;
  const std::vector<uint8_t> record = Stored(kColorSchemeType, "Ocean", &id);
  ASSERT_EQ(record.size(), size_t(kStyleRecordBytes));
  EXPECT_EQ(id, IdOfName("Ocean"));
  const std::vector<uint8_t> table = Stored(kSchemeColorType, "Ocean", &tableId);
  ASSERT_EQ(table.size(), size_t(kSchemeColorTableBytes));
  // Scheme and table may share an id because ids are kept apart by resource type.
  EXPECT_EQ(tableId, IdOfName("Ocean"));
  // The colour table's id replaces what the text wrote into its field.
  EXPECT_EQ(LoadField<int16_t>(record.data(), kStyleColorTableId), tableId);
  EXPECT_EQ(LoadField<int16_t>(record.data(), 0), 5);
  EXPECT_EQ(std::vector<uint8_t>(table.begin() + 2, table.begin() + 10),
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}));
  EXPECT_TRUE(Stored(kColorSchemeType, "Notes").empty());
  EXPECT_TRUE(Stored(kColorSchemeType, "Lower").empty());

  // Applied, the scheme brings its own colours.
  ASSERT_TRUE(ApplyColorSchemeResource(id, true, false, false));
  EXPECT_EQ(SchemeColorRef(0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(SchemeColorRef(1), RGB(0x40, 0x50, 0x60));
  // Applying a scheme changes global colour state, so it is dropped again before the test goes on.
  DisposeColorScheme();

  // The menu's check mark finds the scheme by its id.
  const int16_t savedScheme = gColorSchemeId;
  gColorSchemeId = id;
  Str255 current;
  GetCurrentSchemeName(current);
  EXPECT_EQ(Text(current), "Ocean");
  gColorSchemeId = savedScheme;
}

TEST_F(StyleFiles, ReadingAgainReplacesTheSchemeAndKeepsItsIds) {
  Write("Sky.KSTY", "KestelColorScheme \"Sky\"\r\n{\r\nDBYT = 1\r\nCLUT\r\n#FFFFFF\r\n");
  // "ab" and "ba" have the same byte sum.
  Write("ab.KSTY", "KestelColorScheme \"ab\"\r\n{\r\nDBYT = 2\r\n");
  Write("ba.KSTY", "KestelColorScheme \"ba\"\r\n{\r\nDBYT = 3\r\n");
  EXPECT_EQ(ImportAll(), 3);
  int16_t sky = 0, skyTable = 0, ab = 0, ba = 0;
  Stored(kColorSchemeType, "Sky", &sky);
  Stored(kSchemeColorType, "Sky", &skyTable);
  Stored(kColorSchemeType, "ab", &ab);
  Stored(kColorSchemeType, "ba", &ba);
  EXPECT_EQ(ab, IdOfName("ab"));
  // Both names sum to 195 and so ask for 10200. "ab" is read first and takes it, which leaves
  // 10201 for "ba".
  EXPECT_EQ(ba, ab + 1);

  Write("Sky.KSTY", "KestelColorScheme \"Sky\"\r\n{\r\nDBYT = 4\r\nCLUT\r\n#000000\r\n");
  EXPECT_EQ(ImportAll(), 3);
  int16_t again = 0, againTable = 0;
  EXPECT_EQ(Stored(kColorSchemeType, "Sky", &again)[0], 4);
  // Byte 2 is the red of the first entry, just after the count: 0xFF after the first import, 0
  // once the table is replaced.
  EXPECT_EQ(Stored(kSchemeColorType, "Sky", &againTable)[2], 0);
  EXPECT_EQ(again, sky);
  EXPECT_EQ(againTable, skyTable);

  // Across a restart too: the add-on file keeps them.
  CloseAddOn();
  // Reopening reads the add-on file from disk, so this shows that the import saved its changes and
  // did not just hold them in memory.
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  EXPECT_EQ(Stored(kColorSchemeType, "Sky")[0], 4);
  EXPECT_EQ(ImportAll(), 3);
  Stored(kColorSchemeType, "Sky", &again);
  EXPECT_EQ(again, sky);
}

TEST_F(StyleFiles, ADamagedFileIsReportedWithItsLineAndLeavesTheOthers) {
  const std::string damaged = "KestelColorScheme \"Broken\"\r\n{\r\nDBYT = 7\r\nRECT = (1, 2,3,4)\r\nDBYT = 8\r\nCLUT\r\n#FFFFFF\r\n";
  Write("A.KSTY", "KestelColorScheme \"Alpha\"\r\n{\r\nDBYT = 1\r\n");
  Write("B.KSTY", damaged);
  Write("C.KSTY", "KestelColorScheme \"Gamma\"\r\n{\r\nDBYT = 3\r\n");
  // The damaged file is counted too, since its scheme is stored with the fields read up to the
  // error.
  EXPECT_EQ(ImportAll(), 3);
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"Color scheme parsing Error on line " +
                                                     std::to_string(LineOf(damaged, "RECT")) + ", rect parameter error"});
  EXPECT_EQ(Stored(kColorSchemeType, "Alpha")[0], 1);
  EXPECT_EQ(Stored(kColorSchemeType, "Gamma")[0], 3);
  // The fields before the error are kept; no colour table is made.
  const std::vector<uint8_t> broken = Stored(kColorSchemeType, "Broken");
  ASSERT_EQ(broken.size(), size_t(kStyleRecordBytes));
  EXPECT_EQ(broken[0], 7);
  // Byte 1 is where both the rectangle and the later "DBYT = 8" would have gone. Zero shows that
  // neither left anything there, not even the 1 the rectangle starts with.
  EXPECT_EQ(broken[1], 0);
  EXPECT_TRUE(Stored(kSchemeColorType, "Broken").empty());
}

TEST_F(StyleFiles, AFactorySchemeNameIsRefused) {
  Write("Golden.KSTY", "KestelColorScheme \"Golden\"\r\n{\r\nDBYT = 1\r\n");
  // Unlike a damaged file, a refused one stores nothing and is not counted.
  EXPECT_EQ(ImportAll(), 0);
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"Color scheme \"Golden\" already exists as a factory preset. Use "
                                                     "a different name for add on style!"});
  EXPECT_TRUE(Stored(kColorSchemeType, "Golden").empty());
}

TEST_F(StyleFiles, PicturesAreCopiedBesideTheAddOnFileAndMarked) {
  // The blank after the last \xFF ends that escape. The bytes are no complete picture, which does
  // not matter as they are copied as they are.
  const std::string picture = "\xFF\xD8\xFF picture bytes";
  WriteFileBytes(folder_ + "/back.jpg", picture);
  // Each RSID takes a word, so the three pictures have their ids at bytes 0, 2 and 4.
  const std::string text = "KestelColorScheme \"Photo\"\r\n{\r\nRSID = \"back.jpg\"\r\nRSID = \"missing.jpg\"\r\n"
                           "RSID = \"../back.jpg\"\r\n";
  Write("Photo.KSTY", text);
  EXPECT_EQ(ImportAll(), 1);
  const std::vector<uint8_t> record = Stored(kColorSchemeType, "Photo");
  ASSERT_EQ(record.size(), size_t(kStyleRecordBytes));
  const int16_t id = LoadField<int16_t>(record.data(), 0);
  EXPECT_EQ(id, IdOfName("back.jpg"));
  EXPECT_EQ(ReadFileBytes(PicturePath(id)), picture);
  // A picture that is not there still gets its id; a name that leaves the
  // folder gets none.
  EXPECT_EQ(LoadField<int16_t>(record.data(), 2), IdOfName("missing.jpg"));
  EXPECT_EQ(LoadField<int16_t>(record.data(), 4), 0);
  int16_t markerId = 0;
  const std::vector<uint8_t> marker = Stored(kStylePictureMarkerType, "Photo", &markerId);
  ASSERT_EQ(marker.size(), sizeof(StylePictureMarker));
  // The marker has the picture's id as its own and the scheme's name as its name. That ties a
  // copied picture to its scheme, so a later import can find and delete it.
  EXPECT_EQ(markerId, id);
  EXPECT_EQ(LoadField<uint32_t>(marker.data(), 0), kStylePictureTag);
  EXPECT_TRUE(std::all_of(marker.begin() + 4, marker.end(), [](uint8_t b) { return b == 0; }));

  // Reading the file again deletes the old copy first and copies anew.
  WriteFileBytes(folder_ + "/back.jpg", picture + " changed");
  EXPECT_EQ(ImportAll(), 1);
  EXPECT_EQ(ReadFileBytes(PicturePath(id)), picture + " changed");
  // The old copy was deleted through its marker before the new one was made, so nothing was in the
  // way and no question was asked.
  EXPECT_EQ(messageBoxes_, 0);

  // A picture file in the way is kept unless the user lets it go.
  CloseAddOn();
  char folder[260];
  ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
  // Deleting the add-on file loses the markers but leaves the pictures, so the next import finds a
  // file at the picture's path that it has no record of.
  for (const char* name : {"AddOn.qtr", "AddOn.qtr.rsrc"}) NativeFileDelete((std::string(folder) + name).c_str());
  WriteFileBytes(PicturePath(id), "in the way");
  overwrite_ = IDNO;
  EXPECT_EQ(ImportAll(), 1);
  EXPECT_EQ(messageBoxes_, 1);
  EXPECT_EQ(ReadFileBytes(PicturePath(id)), "in the way");
  // With the overwrite refused, the scheme is still stored, but its picture field is 0 so that it
  // does not point at a file that is not its own.
  EXPECT_EQ(LoadField<int16_t>(Stored(kColorSchemeType, "Photo").data(), 0), 0);
  CloseAddOn();
  for (const char* name : {"AddOn.qtr", "AddOn.qtr.rsrc"}) NativeFileDelete((std::string(folder) + name).c_str());
  overwrite_ = IDYES;
  EXPECT_EQ(ImportAll(), 1);
  EXPECT_EQ(ReadFileBytes(PicturePath(id)), picture + " changed");
  EXPECT_EQ(LoadField<int16_t>(Stored(kColorSchemeType, "Photo").data(), 0), id);
}

TEST_F(StyleFiles, OpeningTheAddOnFileMakesItsPictureFolderAndDropsItsColourLookUpTables) {
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  ASSERT_NE(gAddOnResFile, -1);
  EXPECT_EQ(TbResourceFileCurrent(), gAddOnResFile);
  AddResource(kClutType, 200, {0, 0, 0, 0, 0, 0, 0, 0});
  AddResource(kClutType, 201, {0, 0, 0, 0, 0, 0, 0, 0});
  // Writes the two tables to disk; they have to be there when the file is opened again below.
  TbResourceFileUpdate(gAddOnResFile);
  const std::string pictures = PicturePath(kFirstAddOnPictureId);
  // The path is cut at its last slash, so this checks the picture folder itself before any picture
  // is in it.
  EXPECT_EQ(NativeFileExists(pictures.substr(0, pictures.rfind('/')).c_str()), noErr);
  const ResFileRef open = gAddOnResFile;
  EXPECT_EQ(OpenAddOnResourceFile(), noErr);
  // A second call while the file is open must keep the same reference, or the first one would be
  // left open with nothing to close it.
  EXPECT_EQ(gAddOnResFile, open);
  CloseAddOn();
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  EXPECT_EQ(TbResourceCountInCurrent(kClutType), 0);
}

TEST_F(StyleFiles, UniqueIdsProbePastTheIdsInUse) {
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  // A Pascal string of length 0. Its byte sum is 0, so the first id tried is 10005.
  const uint8_t empty[1] = {0};
  EXPECT_EQ(UniqueResourceId(kColorSchemeType, empty), kFirstAddOnPictureId);
  AddResource(kColorSchemeType, kFirstAddOnPictureId, {1});
  // An empty name probes on like any other instead of taking an id in use.
  EXPECT_EQ(UniqueResourceId(kColorSchemeType, empty), kFirstAddOnPictureId + 1);
  // A sum past the largest wraps to 0.
  const std::vector<uint8_t> name = P(std::string(128, '\xFF') + std::string(1, '\x7F'));
  const int32_t sum = 128 * 255 + 127;
  ASSERT_EQ(sum, 32767);
  AddResource(kColorSchemeType, int16_t(sum % 22762 + 10005), {1});
  // The probe steps the sum, not the id. 32767 gives 10005 + 10005 = 20010, which is in use; the
  // next sum wraps to 0 and gives 10005, also in use; sum 1 gives 10006, which is free.
  EXPECT_EQ(UniqueResourceId(kColorSchemeType, name.data()), kFirstAddOnPictureId + 1);
}

TEST_F(StyleFiles, APictureThatCannotBeDeletedIsReportedOnce) {
  WriteFileBytes(folder_ + "/back.jpg", "picture");
  Write("Photo.KSTY", "KestelColorScheme \"Photo\"\r\n{\r\nRSID = \"back.jpg\"\r\n");
  EXPECT_EQ(ImportAll(), 1);
  const int16_t id = IdOfName("back.jpg");
  const std::string path = PicturePath(id);
  ASSERT_EQ(NativeFileDelete(path.c_str()), noErr);
  // Puts a folder with another folder inside it at the picture's path, which a file delete cannot
  // remove.
  ASSERT_EQ(NativeFolderCreate((path + "/in the way").c_str()), noErr);
  MessageJournalClear();
  EXPECT_EQ(ImportAll(), 1);
  const std::vector<std::string> texts = JournalTexts();
  ASSERT_EQ(texts.size(), 1u);
  // A search from the end limited to position 0 is a test for how the text starts. The error
  // number after the # is left out of the comparison.
  EXPECT_EQ(texts[0].rfind("1 errors including #", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find(" while deleting style jpegs for \"Photo\" scheme"), std::string::npos) << texts[0];
  // The copy that cannot take the picture's place asks, and is refused.
  EXPECT_EQ(messageBoxes_, 1);
  EXPECT_EQ(LoadField<int16_t>(Stored(kColorSchemeType, "Photo").data(), 0), 0);
}

TEST_F(StyleFiles, AMarkerOfAFactoryPictureIdDeletesNoFactoryPicture) {
  char folder[260];
  ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
  // 131 lies below kFirstAddOnPictureId, where the ids of add-on pictures begin, though the file
  // sits in the same folder as theirs.
  const std::string factory = std::string(folder) + "jpegs/131.jpg";
  ASSERT_EQ(NativeFolderCreate((std::string(folder) + "jpegs").c_str()), noErr);
  WriteFileBytes(factory, "factory picture");
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  TbResourceAdd(TbHandleNewZeroed(sizeof(StylePictureMarker)), kStylePictureMarkerType, 131, P("Photo").data());
  DeleteStyleJpegs(P("Photo").data());
  EXPECT_EQ(ReadFileBytes(factory), "factory picture");
  // The marker goes even though its picture stays, and no error is reported for the picture left
  // alone.
  EXPECT_EQ(TbResourceCountInCurrent(kStylePictureMarkerType), 0);
  EXPECT_TRUE(JournalTexts().empty());
}

TEST_F(StyleFiles, AnAddOnFileThatCannotChangeIsLeftAsItIs) {
  ASSERT_EQ(OpenAddOnResourceFile(), noErr);
  AddResource(kColorSchemeType, 20000, std::vector<uint8_t>(kStyleRecordBytes));
  AddResource(kStylePictureMarkerType, 20001, std::vector<uint8_t>(sizeof(StylePictureMarker)));
  TbResourceFileUpdate(gAddOnResFile);
  // The file is closed so that it can be opened again below with read permission only.
  CloseAddOn();
  char folder[260];
  ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
  const FileSpec spec = SpecOfPath(std::string(folder) + "AddOn.qtr");
  gAddOnResFile = TbResourceFileOpen(&spec, kResPermRead);
  ASSERT_NE(gAddOnResFile, -1);
  TbResourceFileUse(gAddOnResFile);
  // Removal cannot succeed in a file opened for reading, yet both calls have to return. A loop
  // that ran until the count reached 0 would never end here.
  RemoveAllResourcesOfType(kColorSchemeType);
  RemoveNamedResources(kStylePictureMarkerType, P("").data());
  EXPECT_EQ(TbResourceCountInCurrent(kColorSchemeType), 1);
  EXPECT_EQ(TbResourceCountInCurrent(kStylePictureMarkerType), 1);
}

}  // namespace
