// Jukebox presets: a list saved and loaded back whole; older versions
// read with their narrower entries; damaged files refused with a message
// naming them and the list left as it was; an order that is no permutation
// of the entries rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/jukebox_files.h"
#include "core/pascal_strings.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_presets.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/preference_settings.h"

namespace {

constexpr int kEntries = 5;

// Entries made in memory: presets keep what the list holds, files or not.
void FillList(int count, const std::string& prefix) {
  // Starting from an empty list lets a test call this a second time with another prefix, to put a
  // different list in the way before a load.
  ClearJukeboxList();
  for (int i = 0; i < count; ++i) {
    JukeboxEntry entry = {};
    entry.file = SpecOfPath("/music/" + prefix + std::to_string(i) + ".flac");
    entry.playerKind = kJukeboxPlayerFlac;
    entry.minutes = uint8_t(i);
    // With five entries the largest value is 28, so the seconds stay below 60 and differ from the
    // minutes in every entry but the first, where both are 0.
    entry.seconds = uint8_t(7 * i);
    PascalFromString("Title " + std::to_string(i), entry.title);
    PascalFromString("Artist", entry.artist);
    PascalFromString("Album & Co", entry.album);
    entry.year = 1990 + i;
    // The four bytes differ and the number grows by one from entry to entry, so bytes in another
    // order, or two records exchanged, would show when the records are compared.
    entry.modifiedLow = 0x12345678u + uint32_t(i);
    entry.modifiedHigh = 0x01D00000u;
    entry.size = 1000 * (i + 1);
    entry.bitRate = 1411;
    entry.fileType = FourCC("FLAC");
    gJukeboxEntries.push_back(entry);
  }
  // The order is built once the entries are in, and committed once it is built; the other way
  // round, the commit would take an order that does not cover these entries.
  BuildJukeboxPlayOrder();
  CommitJukeboxOrder();
}

class JukeboxPresets : public ::testing::Test {
 protected:
  // The list and its options are globals, so without this a test would start with what the one
  // before it left. The column widths and the look are not reset here; a test that depends on them
  // sets them itself.
  void SetUp() override {
    folder_ = MakeTestFolder("jukebox_presets");
    gJukeboxFlags[0] = 0;
    gJukeboxFlags[1] = 0;
    gJukeboxShuffle = false;
    gJukeboxSortColumn = kJukeboxColumnNone;
  }
  void TearDown() override { ClearJukeboxList(); }

  // The list as it stands, to compare after a load.
  struct Snapshot {
    // Comparing whole records takes in every field without naming it, and also the bytes behind
    // the ends of the Pascal strings. FillList starts from zeroed records, so those bytes have a
    // known value.
    std::vector<std::string> entries;  // the records' bytes
    std::vector<int16_t> order;
    int32_t position;
  };
  static Snapshot Take() {
    Snapshot s;
    for (const JukeboxEntry& entry : gJukeboxEntries)
      s.entries.emplace_back(reinterpret_cast<const char*>(&entry), sizeof entry);
    s.order = gJukeboxOrder;
    s.position = gJukeboxPosition;
    return s;
  }
  // EXPECT rather than ASSERT, so one run reports a difference in entries, order and position
  // alike.
  static void ExpectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.position, b.position);
  }

  std::string folder_;
};

TEST_F(JukeboxPresets, AListIsSavedAndLoadedBackWhole) {
  FillList(kEntries, "song");
  // This turns 0, 1, 2, 3, 4 into 4, 3, 2, 1, 0. A load that ignored the stored order and built a
  // plain one would otherwise pass unnoticed.
  std::reverse(gJukeboxOrder.begin(), gJukeboxOrder.end());
  CommitJukeboxOrder();
  gJukeboxPosition = 3;
  gJukeboxSortColumn = kJukeboxColumnYear;
  // Each column gets its own width, so a shifted or swapped column shows; column 11 gets 40 + 11 =
  // 51, the value checked after the load.
  for (int i = 0; i < kJukeboxColumnCount; ++i) gJukeboxColumnWidths[i] = 40 + i;
  // Two of these four options, auto size and overall loop, are expected back after the load. The
  // other two must not come back: own readers, and the changed mark, which the write itself
  // clears.
  gJukeboxFlags[0] = kJukeboxOwnReaders | kJukeboxAutoSizeColumns | kJukeboxOverallLoop | kJukeboxListChanged;
  gJukeboxFlags[1] = kJukeboxHighlightPlaying;
  PascalFromString("DejaVu Sans", gJukeboxLook.fontName);
  gJukeboxLook.fontSize = 11;
  gJukeboxLook.fontStyle = 1;
  gJukeboxLook.colours[1][0] = 200;
  const Snapshot saved = Take();
  const std::string path = folder_ + "/list.kjp";
  const FileSpec spec = SpecOfPath(path);
  ASSERT_EQ(WriteJukeboxPresetFile(&spec, "blue"), noErr);
  EXPECT_FALSE(gJukeboxFlags[0] & kJukeboxListChanged);

  // The file as its layout says: header, entries block, order block.
  const std::string bytes = ReadFileBytes(path);
  const size_t entriesBytes = kEntries * sizeof(JukeboxEntry);
  // Both blocks begin with a four-byte count of their bytes, and an order value takes two bytes,
  // so five entries end the file with 4 + 10 bytes.
  ASSERT_EQ(bytes.size(), sizeof(JukeboxPresetHeader) + 4 + entriesBytes + 4 + 2 * kEntries);
  EXPECT_EQ(ReadBE32(bytes.data()), uint32_t(kJukeboxPresetVersion));
  EXPECT_EQ(ReadBE32(bytes.data() + 12), uint32_t(kJukeboxColumnYear));
  EXPECT_EQ(ReadBE32(bytes.data() + 20), 3u);
  // Option bit 0 is stored as bit 7.
  EXPECT_EQ(uint8_t(bytes[88]) & 0x80, 0x80);
  EXPECT_EQ(ReadBE32(bytes.data() + sizeof(JukeboxPresetHeader)), uint32_t(entriesBytes));
  const size_t firstEntry = sizeof(JukeboxPresetHeader) + 4;
  // The entries are stored big-endian too, so a field inside a record is read with ReadBE32 at the
  // offset it has in memory.
  EXPECT_EQ(ReadBE32(bytes.data() + firstEntry + offsetof(JukeboxEntry, year)), 1990u);
  // The first order value is 4 because the order was reversed before the write.
  EXPECT_EQ(ReadBE16(bytes.data() + firstEntry + entriesBytes + 4), uint16_t(kEntries - 1));

  // A shorter list with other names, and the options, widths and look wiped, make sure that what
  // the checks find afterwards came out of the file.
  FillList(2, "other");
  gJukeboxFlags[0] = 0;
  gJukeboxFlags[1] = 0;
  gJukeboxSortColumn = kJukeboxColumnNone;
  std::fill(std::begin(gJukeboxColumnWidths), std::end(gJukeboxColumnWidths), 0);
  gJukeboxLook = {};
  std::string message;
  ASSERT_EQ(LoadJukeboxPreset(&spec, &message), noErr) << message;
  ExpectSame(Take(), saved);
  EXPECT_EQ(gJukeboxSortColumn, kJukeboxColumnYear);
  EXPECT_EQ(gJukeboxColumnWidths[11], 51);
  EXPECT_EQ(Text(gJukeboxLook.fontName), "DejaVu Sans");
  EXPECT_EQ(gJukeboxLook.fontSize, 11);
  EXPECT_EQ(gJukeboxLook.colours[1][0], 200);
  // The options a preset brings, and only those.
  EXPECT_EQ(gJukeboxFlags[0], kJukeboxAutoSizeColumns | kJukeboxOverallLoop);
  EXPECT_EQ(gJukeboxFlags[1], kJukeboxHighlightPlaying);
}

TEST_F(JukeboxPresets, DamagedPresetsAreRefusedWithTheirNameAndTheListKept) {
  FillList(kEntries, "song");
  const std::string good = folder_ + "/good.kjp";
  const FileSpec goodSpec = SpecOfPath(good);
  ASSERT_EQ(WriteJukeboxPresetFile(&goodSpec, ""), noErr);
  const std::string bytes = ReadFileBytes(good);
  const size_t header = sizeof(JukeboxPresetHeader);
  // The order block's own count starts here, right behind the last entry.
  const size_t orderBlock = header + 4 + kEntries * sizeof(JukeboxEntry);

  struct Case {
    const char* name;
    std::string bytes;
    OSErr status;
  };
  std::string oddEntries = bytes;
  // One byte short of five whole records: the count is no multiple of the record size, which gets
  // a status of its own, apart from a file that ends too early.
  WriteBE32(&oddEntries[header], uint32_t(kEntries * sizeof(JukeboxEntry) - 1));
  std::string hugeCount = bytes;
  // This count is just below the largest signed 32-bit number, while the file holds five entries.
  // The load has to measure it against what the file really has and report a short file.
  WriteBE32(&hugeCount[header], 0x7FFFFFF0u);
  std::string newer = bytes;
  WriteBE32(&newer[0], kJukeboxPresetVersion + 1);
  std::string older = bytes;
  // The two versions lie one step outside either end of the accepted range, so a bound that is off
  // by one is caught.
  WriteBE32(&older[0], kJukeboxOldestPresetVersion - 1);
  // The cuts end in different parts of the layout: in the header, one byte before its end, inside
  // the entries count, halfway through the second entry, and one byte into the order values.
  const Case cases[] = {
      {"empty.kjp", "", kErrRecordTooShort},
      {"short.kjp", bytes.substr(0, 100), kErrRecordTooShort},
      {"header.kjp", bytes.substr(0, header - 1), kErrRecordTooShort},
      {"noentries.kjp", bytes.substr(0, header + 2), kErrRecordTooShort},
      {"halfentries.kjp", bytes.substr(0, header + 4 + 3 * sizeof(JukeboxEntry) / 2), kErrRecordTooShort},
      {"noorder.kjp", bytes.substr(0, orderBlock + 5), kErrRecordTooShort},
      {"odd.kjp", oddEntries, kErrRecordBadSize},
      {"huge.kjp", hugeCount, kErrRecordTooShort},
      {"newer.kjp", newer, kErrPresetVersion},
      {"older.kjp", older, kErrPresetVersion},
  };
  // The list to be kept differs from the one in the files in length, names and position, so even a
  // partly applied load changes the snapshot.
  FillList(2, "kept");
  gJukeboxPosition = 1;
  const Snapshot kept = Take();
  for (const Case& c : cases) {
    const std::string path = folder_ + "/" + c.name;
    WriteFileBytes(path, c.bytes);
    const FileSpec spec = SpecOfPath(path);
    std::string message;
    EXPECT_EQ(LoadJukeboxPreset(&spec, &message), c.status) << c.name;
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
    EXPECT_EQ(message.find("status"), std::string::npos) << message;
    ExpectSame(Take(), kept);
  }
}

TEST_F(JukeboxPresets, AnOrderThatIsNoPermutationIsRebuiltAndThePositionKeptInside) {
  FillList(kEntries, "song");
  gJukeboxPosition = 2;
  const std::string path = folder_ + "/order.kjp";
  const FileSpec spec = SpecOfPath(path);
  ASSERT_EQ(WriteJukeboxPresetFile(&spec, ""), noErr);
  const std::string bytes = ReadFileBytes(path);
  // The last 4 steps over the order block's count, so this is the offset of the first order value.
  const size_t order = sizeof(JukeboxPresetHeader) + 4 + kEntries * sizeof(JukeboxEntry) + 4;
  struct Case {
    const char* name;
    std::vector<int16_t> order;
    int32_t position;
  };
  // The first three orders break the permutation by a value past the last entry, a negative one,
  // and a repeated 1 that leaves 2 out. The last two have a good order, so there the position
  // alone is at fault.
  const Case cases[] = {
      {"outside", {0, 1, 2, 3, 4000}, 2},
      {"negative", {0, -1, 2, 3, 4}, 2},
      {"twice", {0, 1, 1, 3, 4}, 2},
      {"far position", {4, 3, 2, 1, 0}, 9999},
      {"negative position", {4, 3, 2, 1, 0}, -7},
  };
  for (const Case& c : cases) {
    std::string damaged = bytes;
    // The casts keep the bits, so -1 goes into the file as FF FF and position -7 as FF FF FF F9.
    for (size_t i = 0; i < c.order.size(); ++i) WriteBE16(&damaged[order + 2 * i], uint16_t(c.order[i]));
    WriteBE32(&damaged[20], uint32_t(c.position));
    WriteFileBytes(path, damaged);
    std::string message;
    // Unlike a damaged block, a bad order or position does not fail the load; it is put right, and
    // the entries are still used.
    ASSERT_EQ(LoadJukeboxPreset(&spec, &message), noErr) << c.name << message;
    std::vector<int16_t> sorted = gJukeboxOrder;
    // A copy is sorted because the rebuilt sequence is left open: the test asks that each entry
    // occurs once, not in which place.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int16_t>{0, 1, 2, 3, 4})) << c.name;
    EXPECT_EQ(gJukeboxCommittedOrder, gJukeboxOrder) << c.name;
    EXPECT_GE(gJukeboxPosition, 0) << c.name;
    EXPECT_LT(gJukeboxPosition, kEntries) << c.name;
    EXPECT_GE(JukeboxOrderToEntry(gJukeboxPosition), 0) << c.name;
  }
}

TEST_F(JukeboxPresets, Version5PresetsWidenTheirEntriesAndVersion4KeepsTheLoopOptions) {
  FillList(3, "old");
  // These are the records the load must produce. The old file carries just the first
  // kJukeboxOldEntrySize bytes of each, and the rest has to come out as FillList made it.
  const std::vector<JukeboxEntry> expected = gJukeboxEntries;
  for (const int32_t version : {5, 4, 3}) {
    // The older layout: a 640-byte header with its markers at 8 and 16,
    // 494-byte entries.
    std::string file(kJukeboxOldPresetHeaderSize, '\0');
    WriteBE32(&file[0], uint32_t(version));
    WriteBE32(&file[8], 1);
    WriteBE32(&file[16], 1);
    WriteBE32(&file[20], 1);
    // The option byte is stored with its bits in reverse, bit 0 as bit 7, so the test has to turn
    // it round as the writer does.
    file[88] = char(ReverseBits(kJukeboxOverallLoop | kJukeboxReverseSort));
    file[89] = 0;  // Highlight Now Playing off in the file, on before the load
    file[92] = char(90);  // a colour, which version 4 does not have
    PascalFromString("Old Font", reinterpret_cast<uint8_t*>(&file[380]));
    std::string entries;
    // The loop variable is a copy on purpose: SwapJukeboxEntry changes it in place, and expected
    // must stay in memory order for the comparison below.
    for (JukeboxEntry entry : expected) {
      SwapJukeboxEntry(&entry);
      entries.append(reinterpret_cast<const char*>(&entry), kJukeboxOldEntrySize);
    }
    std::string count(4, '\0');
    WriteBE32(&count[0], uint32_t(entries.size()));
    file += count + entries;
    WriteBE32(&count[0], 6);
    // Three big-endian values 2, 1, 0 make the six bytes counted above. The braces keep the zero
    // bytes, at which a string literal would end.
    file += count + std::string{0, 2, 0, 1, 0, 0};
    const std::string path = folder_ + "/v" + std::to_string(version) + ".kjp";
    WriteFileBytes(path, file);
    // The options start opposite to what the file says, so it can be told whether the load took
    // them from the file or left them alone.
    gJukeboxFlags[0] = 0;
    gJukeboxFlags[1] = kJukeboxHighlightPlaying;
    gJukeboxLook = {};
    const FileSpec spec = SpecOfPath(path);
    std::string message;
    ASSERT_EQ(LoadJukeboxPreset(&spec, &message), noErr) << version << message;
    ASSERT_EQ(JukeboxEntryCount(), 3);
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(std::memcmp(&gJukeboxEntries[i], &expected[i], sizeof(JukeboxEntry)), 0) << version << " " << i;
    EXPECT_EQ(gJukeboxOrder, (std::vector<int16_t>{2, 1, 0})) << version;
    EXPECT_EQ(gJukeboxPosition, 1);
    // The versions differ in what is taken: reverse sort from 4 on, overall loop from 5 on, and
    // highlighting is switched off by 5 alone. The colour 90 arrives from 5 and 3, while 4 leaves
    // it at 0.
    EXPECT_EQ(bool(gJukeboxFlags[0] & kJukeboxReverseSort), version >= 4) << version;
    EXPECT_EQ(bool(gJukeboxFlags[0] & kJukeboxOverallLoop), version >= 5) << version;
    EXPECT_EQ(bool(gJukeboxFlags[1] & kJukeboxHighlightPlaying), version != 5) << version;
    EXPECT_EQ(gJukeboxLook.colours[0][0], version == 4 ? 0 : 90) << version;
  }
}

TEST_F(JukeboxPresets, ThePreferencesKeepTheListFromOneRunToTheNext) {
  FillList(kEntries, "kept");
  gJukeboxPosition = 4;
  const Snapshot saved = Take();
  std::string message;
  ASSERT_EQ(OpenJukeboxPreferences(&message), noErr);  // none yet: no fault
  ASSERT_EQ(JukeboxEntryCount(), kEntries);
  ASSERT_EQ(SaveJukeboxPreferences(), noErr);
  ClearJukeboxList();
  ASSERT_EQ(OpenJukeboxPreferences(&message), noErr) << message;
  ExpectSame(Take(), saved);
  FileSpec spec = {};
  ASSERT_EQ(JukeboxPreferencesSpec(&spec), noErr);
  // These 19 bytes are far shorter than a preset header, so the load must fail, name the
  // preferences file and keep the list just loaded.
  WriteFileBytes(SpecPath(&spec), "not a preset at all");
  EXPECT_NE(OpenJukeboxPreferences(&message), noErr);
  EXPECT_NE(message.find(kJukeboxPreferencesName), std::string::npos) << message;
  ExpectSame(Take(), saved);
  // The test expects to find no preferences when it starts, so it removes the file it made.
  TbFileDelete(&spec);
}

TEST_F(JukeboxPresets, APresetOpenedAsADocumentReplacesTheList) {
  FillList(kEntries, "opened");
  const Snapshot saved = Take();
  const FileSpec spec = SpecOfPath(folder_ + "/opened.kjp");
  ASSERT_EQ(WriteJukeboxPresetFile(&spec, ""), noErr);
  // One unrelated entry stands in the list, so the five that follow show a replacement and not an
  // addition.
  FillList(1, "before");
  EXPECT_EQ(OpenJukeboxFile(&spec), noErr);
  ExpectSame(Take(), saved);
  const FileSpec damaged = SpecOfPath(folder_ + "/damaged.kjp");
  WriteFileBytes(SpecPath(&damaged), "KJP?");
  EXPECT_EQ(OpenJukeboxFile(&damaged), kErrRecordTooShort);
  ExpectSame(Take(), saved);
}

}  // namespace
