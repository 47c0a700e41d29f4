// Remote-control lists in files: presets and preferences written and read
// back byte for byte, older files widened and upgraded, appends, damaged
// files refused naming the file with the list kept, the document's block,
// and learning an entry from a controller moved on an input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "midi/recording/recording.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/support/journal_texts.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_storage.h"

namespace {

// Checks that remote-control entries survive the trip from the in-memory lists to big-endian bytes
// and back, through preset files, the preferences file, a document handle and a plain byte vector.
// The lists, the preset name and the message journal are process-wide, so the fixture resets them
// before a test runs. A round trip fills a list with Add, writes it, empties or replaces the list,
// reads it back and compares it with a saved copy. The learning test takes the live path instead:
// arm, match an event, take the record from the ring, build the entry.
constexpr uint16_t kStopCommand = 1;
constexpr uint16_t kTrackVolumeStep = 56;  // a relative command

class RemoteStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists outlive a test, and entries left in them would shift the offsets and sizes the
    // tests compute from the first entry.
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    gRemotePresetName.clear();
    // Tests count the journal's messages exactly or expect none, so messages from earlier tests
    // must go first.
    MessageJournalClear();
    folder_ = MakeTestFolder("remote_storage");
  }
  void TearDown() override {
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
  }
  static void Add(uint8_t status, uint8_t data1, uint16_t command, int32_t argument, int32_t list) {
    // A failed ASSERT returns from Add only. The calling test is marked failed but runs on with
    // the entry missing.
    ASSERT_EQ(AddRemoteControlEntry(status, data1, kRemoteAnyData, command, argument, list), noErr);
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // Built from a range, not a C string, so the zero bytes that fill much of these files do not cut
  // the text short.
  static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
  std::string folder_;
};

TEST_F(RemoteStorage, APresetIsWrittenBigEndianAndReadBackByteForByte) {
  // The argument's number sits in the upper 16 bits: 5 becomes 0x00050000, which the file must
  // hold as 5u << 16.
  Add(0xB2, 7, kStopCommand, 5 << kRemoteArgumentNumberShift, kRemoteListDocument);
  // Four different argument bytes expose a wrong byte order, and a pitch bend status brings a
  // default input range with a negative end.
  Add(0xE0, kRemoteAnyData, kRemoteController, 0x01020304, kRemoteListDocument);
  // Taken after both Adds, because growing the vector could move its storage and leave this
  // pointer dangling.
  uint8_t* second = gDocumentRemoteList.data() + kRemoteEntrySize;
  std::memset(second + kRemoteRunTimeAt, 0xAB, kRemoteRunTimeBytes);  // run-time bytes never reach a file
  // Copied after the 0xAB fill, so this copy differs from what a read returns in just those
  // run-time bytes.
  const std::vector<uint8_t> before = gDocumentRemoteList;

  const std::string path = Path("Faders.krc");
  ASSERT_EQ(WriteRemoteControlFile(kRemoteListDocument, path), noErr);
  const std::string file = ReadFileBytes(path);
  // Fatal on a mismatch, since the reads below index into the file by these sizes.
  ASSERT_EQ(file.size(), kRemoteFileEntriesAt + 2 * kRemoteEntrySize);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(ReadBE16(bytes), 258);
  // The length counts the entries alone, without the head in front of them.
  EXPECT_EQ(ReadBE32(bytes + 2), uint32_t(2 * kRemoteEntrySize));
  const uint8_t* first = bytes + kRemoteFileEntriesAt;
  EXPECT_EQ(first[kRemoteStatusAt], 0xB2);
  EXPECT_EQ(ReadBE16(first + kRemoteCommandAt), kStopCommand);
  EXPECT_EQ(ReadBE32(first + kRemoteArgumentAt), 5u << 16);
  EXPECT_EQ(ReadBE32(first + kRemoteInHighAt), 127u);
  EXPECT_EQ(ReadBE32(first + kRemoteEntrySize + kRemoteArgumentAt), 0x01020304u);
  // The 14-bit bend is centred on zero, so its low end is -8192, stored as 0xFFFFE000. Without the
  // cast to signed it would compare as a large positive number.
  EXPECT_EQ(int32_t(ReadBE32(first + kRemoteEntrySize + kRemoteInLowAt)), -8192);
  for (size_t i = 0; i < kRemoteRunTimeBytes; ++i) EXPECT_EQ(first[kRemoteEntrySize + kRemoteRunTimeAt + i], 0);

  gDocumentRemoteList.clear();
  // Read into a different list from the one written: a preset is not tied to the list it came
  // from.
  ASSERT_EQ(ReadRemoteControlFile(kRemoteListGlobal, path, false, false), noErr);
  std::vector<uint8_t> expected = before;
  std::memset(expected.data() + kRemoteEntrySize + kRemoteRunTimeAt, 0, kRemoteRunTimeBytes);
  EXPECT_EQ(gGlobalRemoteList, expected);
  // The name is the file's own, without its folder.
  EXPECT_EQ(gRemotePresetName, "Faders.krc");
  // Written again, the same bytes.
  ASSERT_EQ(WriteRemoteControlFile(kRemoteListGlobal, Path("again.krc")), noErr);
  EXPECT_EQ(ReadFileBytes(Path("again.krc")), file);
  EXPECT_TRUE(JournalTexts().empty());
}

TEST_F(RemoteStorage, AnOldShortPresetIsWidenedAndItsRangesUpgraded) {
  // Three 16-byte entries in file order: a controller with its ranges in
  // the bytes that held them, a relative command, and a feedback entry.
  std::vector<uint8_t> file(kRemoteFileEntriesAt + 3 * kRemoteShortEntrySize, 0);
  // Version 256 marks the 16-byte entries; the current writer puts 258 here.
  WriteBE16(file.data(), 256);
  WriteBE32(file.data() + 2, 3 * kRemoteShortEntrySize);
  uint8_t* e = file.data() + kRemoteFileEntriesAt;
  e[0] = 0xB0, e[1] = 74, e[2] = 0xFF;
  WriteBE16(e + 4, kRemoteController);
  WriteBE32(e + 6, 11u << 16);
  // The old layout holds each range end in one byte: input 10 to 100, output 0 to 64. Widening
  // must move them into the 32-bit fields checked below.
  e[10] = 10, e[11] = 100, e[12] = 0, e[13] = 64;
  e += kRemoteShortEntrySize;
  // The range bytes stay zero here, so the upgrade has to supply defaults. For this relative
  // command the output runs from -1 to 1, not 0 to 127.
  e[0] = 0xB0, e[1] = 16, e[2] = 0xFF;
  WriteBE16(e + 4, kTrackVolumeStep);
  e += kRemoteShortEntrySize;
  e[0] = 0x51, e[1] = 22;
  WriteBE16(e + 4, kRemoteNote);
  const std::string path = Path("old.krc");
  WriteFileBytes(path, Text(file));

  // The third argument keeps the current preset name, which is why it is still empty at the end;
  // the fourth would append.
  ASSERT_EQ(ReadRemoteControlFile(kRemoteListGlobal, path, true, false), noErr);
  const std::vector<uint8_t>& list = gGlobalRemoteList;
  ASSERT_EQ(list.size(), size_t(3 * kRemoteEntrySize));
  const uint8_t* controller = list.data();
  EXPECT_EQ(RemoteCommand(controller), kRemoteController);
  EXPECT_EQ(RemoteArgumentNumber(controller), 11);
  EXPECT_EQ(RemoteField32(controller, kRemoteInLowAt), 10);
  EXPECT_EQ(RemoteField32(controller, kRemoteInHighAt), 100);
  EXPECT_EQ(RemoteField32(controller, kRemoteOutLowAt), 0);
  EXPECT_EQ(RemoteField32(controller, kRemoteOutHighAt), 64);
  const uint8_t* step = list.data() + kRemoteEntrySize;
  EXPECT_EQ(RemoteField32(step, kRemoteInHighAt), 127) << "no stored ranges: the defaults";
  EXPECT_EQ(RemoteField32(step, kRemoteOutLowAt), -1);
  EXPECT_EQ(RemoteField32(step, kRemoteOutHighAt), 1);
  const uint8_t* feedback = list.data() + 2 * kRemoteEntrySize;
  EXPECT_EQ(feedback[kRemoteStatusAt], 0x51);
  EXPECT_EQ(RemoteField32(feedback, kRemoteInHighAt), 0) << "feedback entries are not upgraded";
  // Beyond the old 16 bytes, only the four range fields, from the input's low end to the output's
  // high end, may be nonzero. Everything else that widening adds must be zero.
  for (int32_t i = kRemoteShortEntrySize; i < kRemoteEntrySize; ++i)
    if (i < int32_t(kRemoteInLowAt) || i >= int32_t(kRemoteOutHighAt) + 4) EXPECT_EQ(list[size_t(i)], 0) << i;
  EXPECT_TRUE(gRemotePresetName.empty()) << "the name was kept";
}

TEST_F(RemoteStorage, ShiftLoadAppendsToTheShownEntries) {
  Add(0x90, 60, kStopCommand, 0, kRemoteListGlobal);
  const std::string path = Path("one.krc");
  ASSERT_EQ(WriteRemoteControlFile(kRemoteListGlobal, path), noErr);
  // Added after the file was written, so the file holds 60 alone. Appending gives 60, 61, 60: file
  // entries go last and duplicates are kept.
  Add(0x90, 61, kStopCommand, 0, kRemoteListGlobal);
  ASSERT_EQ(ReadRemoteControlFile(kRemoteListGlobal, path, false, true), noErr);
  const std::vector<uint8_t>& list = gGlobalRemoteList;
  ASSERT_EQ(list.size(), size_t(3 * kRemoteEntrySize));
  EXPECT_EQ(list[kRemoteData1At], 60);
  EXPECT_EQ(list[kRemoteEntrySize + kRemoteData1At], 61);
  EXPECT_EQ(list[2 * kRemoteEntrySize + kRemoteData1At], 60);
  ASSERT_EQ(ReadRemoteControlFile(kRemoteListGlobal, path, false, false), noErr);
  EXPECT_EQ(gGlobalRemoteList.size(), size_t(kRemoteEntrySize)) << "without Shift it replaces";
}

TEST_F(RemoteStorage, ADamagedFileIsRefusedNamingItAndTheListStays) {
  // The list must hold something, or a refusal that wrongly emptied it would look the same as one
  // that kept it.
  Add(0x90, 60, kStopCommand, 0, kRemoteListGlobal);
  const std::vector<uint8_t> kept = gGlobalRemoteList;
  // The stated length and the bytes really present are set separately, so a case can make them
  // disagree.
  const auto head = [](uint16_t version, uint32_t length, size_t entries) {
    std::vector<uint8_t> file(kRemoteFileEntriesAt + entries, 0);
    WriteBE16(file.data(), version);
    WriteBE32(file.data() + 2, length);
    return file;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  // 0xFFFFFFF0 is -16 as a signed number, which a signed comparison with the file's size would let
  // through. In the short-entry case 20 bytes fit within the 32 present, so only the whole-entries
  // rule can refuse them: 20 is not a multiple of 16.
  const Case cases[] = {
      {"empty", {}, "too short"},
      {"half a head", {0x01, 0x02, 0x00}, "too short"},
      {"newer version", head(259, kRemoteEntrySize, kRemoteEntrySize), "newer version"},
      {"not a remote file", head(3, 0, 0), "not a remote control file"},
      {"list past the end", head(258, 2 * kRemoteEntrySize, kRemoteEntrySize), "longer than the file"},
      {"huge length", head(258, 0xFFFFFFF0u, kRemoteEntrySize), "longer than the file"},
      {"part of an entry", head(258, kRemoteEntrySize - 1, kRemoteEntrySize), "whole entries"},
      {"part of a short entry", head(256, 20, 32), "whole entries"},
  };
  for (const Case& c : cases) {
    // Cleared for every case, so the single message expected below belongs to this file.
    MessageJournalClear();
    const std::string path = Path(std::string(c.what) + ".krc");
    WriteFileBytes(path, Text(c.bytes));
    EXPECT_NE(ReadRemoteControlFile(kRemoteListGlobal, path, false, false), noErr) << c.what;
    EXPECT_EQ(gGlobalRemoteList, kept) << c.what;
    EXPECT_TRUE(gRemotePresetName.empty()) << c.what;
    const std::vector<std::string> shown = JournalTexts();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_NE(shown[0].find(path), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(c.why), std::string::npos) << shown[0];
  }
  MessageJournalClear();
  EXPECT_NE(ReadRemoteControlFile(kRemoteListGlobal, Path("missing.krc"), false, false), noErr);
  EXPECT_EQ(gGlobalRemoteList, kept);
  ASSERT_EQ(JournalTexts().size(), 1u);
  EXPECT_NE(JournalTexts()[0].find("missing.krc"), std::string::npos);
}

TEST_F(RemoteStorage, ThePreferencesKeepTheProgramsListAcrossRuns) {
  Add(0xB0, 64, kStopCommand, 0, kRemoteListGlobal);
  const std::vector<uint8_t> saved = gGlobalRemoteList;
  // A file left by an earlier run would hide a write that did not happen.
  std::remove(RemotePreferencesPath().c_str());
  // Whether this instance owns the preferences depends on how the tests were started. The
  // read-only check must come before the calls below make it the owner.
  if (!OwnsPreferences()) {
    RemoteControlPreferences(0);
    EXPECT_TRUE(ReadFileBytes(RemotePreferencesPath()).empty()) << "an instance that only reads them writes nothing";
  }
  UsePrivatePreferencesLocks();
  UsePreferencesFileReadWrite();
  ASSERT_TRUE(OwnsPreferences());
  // 0 writes the list and 1 reads it; clearing it in between proves that the entries came from the
  // file.
  RemoteControlPreferences(0);
  gGlobalRemoteList.clear();
  RemoteControlPreferences(1);
  EXPECT_EQ(gGlobalRemoteList, saved);
  // The suffix is 15 characters long, counting its leading space.
  EXPECT_EQ(RemotePreferencesPath().substr(RemotePreferencesPath().size() - 15), " RC Preferences");
  EXPECT_TRUE(JournalTexts().empty());
}

TEST_F(RemoteStorage, TheDocumentsBlockRoundTripsAndOlderWidthsAreWidened) {
  Add(0xB1, 1, kStopCommand, 3 << kRemoteArgumentNumberShift, kRemoteListDocument);
  const std::vector<uint8_t> saved = gDocumentRemoteList;
  Handle block = 0;
  ASSERT_EQ(WriteDocumentRemoteList(&block), noErr);
  ASSERT_NE(block, Handle(0));
  // The block is bare entries with no head, so the reader learns their width from the version
  // passed to it.
  ASSERT_EQ(TbHandleSize(block), kRemoteEntrySize);
  EXPECT_EQ(ReadBE16(static_cast<const uint8_t*>(TbHandleDeref(block)) + kRemoteCommandAt), kStopCommand);
  gDocumentRemoteList.clear();
  ASSERT_EQ(ReadDocumentRemoteList(&block, kDocumentRemoteUpgradedFrom), noErr);
  EXPECT_EQ(block, Handle(0)) << "the block is the list's now";
  EXPECT_EQ(gDocumentRemoteList, saved);

  // A document of the 10-byte entries: two entries, widened and upgraded.
  uint8_t tiny[2 * kRemoteTinyEntrySize] = {};
  // These entries are too short to hold ranges, so the 127 checked below can only come from the
  // upgrade's defaults.
  tiny[0] = 0x90, tiny[1] = 36;
  WriteBE16(tiny + 4, kStopCommand);
  tiny[kRemoteTinyEntrySize] = 0xB0;
  ASSERT_EQ(TbHandleFromBytes(tiny, &block, int32_t(sizeof tiny)), noErr);
  // One below the first version with 16-byte entries selects the 10-byte width.
  ASSERT_EQ(ReadDocumentRemoteList(&block, kDocumentRemoteShortFrom - 1), noErr);
  ASSERT_EQ(gDocumentRemoteList.size(), size_t(2 * kRemoteEntrySize));
  EXPECT_EQ(RemoteCommand(gDocumentRemoteList.data()), kStopCommand);
  EXPECT_EQ(RemoteField32(gDocumentRemoteList.data(), kRemoteInHighAt), 127);

  // A block that is not of whole entries is refused and the list kept.
  const std::vector<uint8_t> kept = gDocumentRemoteList;
  uint8_t ragged[kRemoteEntrySize + 3] = {};
  ASSERT_EQ(TbHandleFromBytes(ragged, &block, int32_t(sizeof ragged)), noErr);
  EXPECT_EQ(ReadDocumentRemoteList(&block, kDocumentRemoteUpgradedFrom), kErrRecordBadSize);
  EXPECT_EQ(gDocumentRemoteList, kept);
  // A refused block stays the caller's to free. Zeroing the variable then makes the next call see
  // a song without a block.
  TbHandleDispose(block);
  block = 0;
  // A song without a block has no list.
  ASSERT_EQ(ReadDocumentRemoteList(&block, kDocumentRemoteUpgradedFrom), noErr);
  EXPECT_TRUE(gDocumentRemoteList.empty());
  // An empty list makes no block at all, so the handle stays zero.
  ASSERT_EQ(WriteDocumentRemoteList(&block), noErr);
  EXPECT_EQ(block, Handle(0));
}

TEST_F(RemoteStorage, LearningTakesTheNextControllerMovedAndMakesTheArmedEntry) {
  InputEvent stale = {};
  // Records already waiting in the ring would be taken before the one this test causes.
  while (TakeRemoteCommandRecord(&stale)) {
  }
  // The toggle bit travels inside the command and ends up as a flag of the entry. The closing 3, 3
  // are the output range's two ends.
  ArmRemoteLearnFor(RemoteLearn{uint16_t(kRemoteArpPattern | kRemoteLearnToggles), 2 << kRemoteArgumentNumberShift,
                                kRemoteListDocument, 3, 3});
  InputEvent moved = {};
  moved.status = 0xB4, moved.data1 = 21, moved.data2 = 90;
  InputEvent event = moved;
  EXPECT_EQ(MatchRemoteControl(nullptr, &event), 1) << "the message learned travels on";
  EXPECT_EQ(event.status, moved.status);
  EXPECT_FALSE(gRemoteLearnArmed.load()) << "one message is learned";
  InputEvent record = {};
  // Matching only queues a marker record; the entry is made later, when that record is handed to
  // AddLearnedRemoteEntry.
  ASSERT_TRUE(TakeRemoteCommandRecord(&record));
  ASSERT_EQ(record.status, kRemoteMarkerStatus);
  ASSERT_EQ(record.data1, kRemoteLearnDone);
  ASSERT_EQ(AddLearnedRemoteEntry(record), noErr);
  ASSERT_EQ(gDocumentRemoteList.size(), size_t(kRemoteEntrySize));
  const uint8_t* entry = gDocumentRemoteList.data();
  EXPECT_EQ(entry[kRemoteStatusAt], 0xB4);
  EXPECT_EQ(entry[kRemoteData1At], 21);
  EXPECT_EQ(entry[kRemoteData2At], 0xFF) << "any value";
  EXPECT_EQ(RemoteCommand(entry), kRemoteArpPattern);
  EXPECT_EQ(RemoteArgumentNumber(entry), 2);
  EXPECT_EQ(RemoteField32(entry, kRemoteInHighAt), 127);
  EXPECT_EQ(RemoteField32(entry, kRemoteOutLowAt), 3);
  EXPECT_EQ(RemoteField32(entry, kRemoteOutHighAt), 3);
  EXPECT_EQ(entry[kRemoteFlagsAt], kRemoteMarked | kRemotePassOn | kRemoteToggles);

  // The same controller now fires the entry (and, passed on, travels on);
  // another controller does not.
  event = moved;
  EXPECT_EQ(MatchRemoteControl(nullptr, &event), 1);
  ASSERT_TRUE(TakeRemoteCommandRecord(&record));
  EXPECT_EQ(record.data1, kRemoteArpPattern);
  // The input range up to 127 maps onto 3 to 3, so the knob's 90 comes out as 3.
  EXPECT_EQ(record.data2, 3) << "the page the entry maps every value to";
  event = moved;
  event.data1 = 22;
  // The result is 1 here too, because an unmatched message travels on; the empty ring is what
  // shows that nothing fired.
  EXPECT_EQ(MatchRemoteControl(nullptr, &event), 1);
  EXPECT_FALSE(TakeRemoteCommandRecord(&record));
}

// The arpeggiators' list where it follows the arpeggiator records: written
// after what the block holds already, big-endian, and read back into the
// list whole entries only.
TEST_F(RemoteStorage, TheArpeggiatorsListIsAppendedAndReadInFileOrder) {
  Add(0xB1, 74, kStopCommand, 0x00050007, kRemoteListArpeggiator);
  // A negative argument checks the sign across the byte swap: -2 is 0xFFFFFFFE in the file.
  Add(0x90, 60, kRemoteController, -2, kRemoteListArpeggiator);
  const std::vector<uint8_t> before = gArpRemoteList;
  // Two bytes already in the block show that the list is added behind them and not written over
  // them.
  std::vector<uint8_t> block = {0xAA, 0xBB};
  ASSERT_EQ(AppendArpRemoteList(&block), noErr);
  ASSERT_EQ(block.size(), 2 + 2 * size_t(kRemoteEntrySize));
  EXPECT_EQ(block[0], 0xAA);
  const uint8_t* first = block.data() + 2;
  EXPECT_EQ(first[kRemoteStatusAt], 0xB1);
  EXPECT_EQ(ReadBE16(first + kRemoteCommandAt), kStopCommand);
  EXPECT_EQ(ReadBE32(first + kRemoteArgumentAt), 0x00050007u);
  EXPECT_EQ(ReadBE32(first + kRemoteEntrySize + kRemoteArgumentAt), 0xFFFFFFFEu);
  EXPECT_EQ(gArpRemoteList, before) << "the list itself stays in memory order";

  gArpRemoteList.clear();
  block.push_back(0x11);  // a cut entry after the whole ones is dropped
  // The length passed is two entries plus one byte. The odd byte is no error here, whereas the
  // document's block is refused for it.
  ASSERT_EQ(ReadArpRemoteList(block.data() + 2, int32_t(block.size() - 2)), noErr);
  EXPECT_EQ(gArpRemoteList, before);
  // No bytes means an empty list: the read succeeds and clears what was there.
  ASSERT_EQ(ReadArpRemoteList(nullptr, 0), noErr);
  EXPECT_TRUE(gArpRemoteList.empty());
}

}  // namespace
