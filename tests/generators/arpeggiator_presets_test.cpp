// Arpeggiator presets opened from files written here in the file's byte
// order: one record goes into the current slot under the file's name,
// several into the slots the mask names with the list they carry, and a
// damaged file is refused naming it with every slot as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "generators/arpeggiator_presets.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/input/remote_control_entry.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "tests/support/journal_texts.h"
#include "tests/support/test_env.h"

namespace {

class ArpeggiatorPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
    gRemoteLists[kRemoteListArpeggiator].clear();
    gCurrentArpeggiatorIndex = 0;
    MessageJournalClear();
    folder_ = MakeTestFolder("arpeggiator_presets");
  }
  void TearDown() override {
    gRemoteLists[kRemoteListArpeggiator].clear();
    gCurrentArpeggiatorIndex = 0;
    ReadArpeggiatorBlock(0);
  }

  // A record of the current version in file order: page 0 with the method
  // and step count, the name, and the mask byte.
  static std::vector<uint8_t> RecordBytes(uint8_t method, uint8_t steps, const char* name, uint8_t mask,
                                          uint32_t listBytes = 0) {
    Arpeggiator* scratch = NewArpeggiator(7);
    InitializePatternPage(scratch, 0, true);
    std::vector<uint8_t> record(scratch->bytes, scratch->bytes + kArpeggiatorRecordSize);
    uint8_t* page = record.data() + kArpHeaderSize;
    page[kPageMethodAt] = method;
    page[kPageStepCountAt] = steps;
    std::snprintf(reinterpret_cast<char*>(record.data() + kArpNameAt), kArpNameBytes, "%s", name);
    record[kArpPresenceMaskAt] = mask;
    StoreField<uint32_t>(record.data(), kArpRemoteListLengthAt, listBytes);
    SwapArpeggiatorRecord(record.data(), kArpeggiatorRecordSize, true);
    return record;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  static const uint8_t* Page0(int32_t slot) { return ArpPage(gArpeggiatorSlots[slot].load(), 0); }
  static std::string Name(int32_t slot) {
    return reinterpret_cast<const char*>(gArpeggiatorSlots[slot].load()->bytes + kArpNameAt);
  }
  std::string folder_;
};

TEST_F(ArpeggiatorPresets, OneRecordGoesIntoTheCurrentSlotUnderTheFilesName) {
  ASSERT_NE(NewArpeggiator(3), nullptr);
  gCurrentArpeggiatorIndex = 3;
  // The mask names slot 5, but a lone record is the current slot's.
  const std::string path = Write("Bass Line.KRT", RecordBytes(kArpMethodDown, 5, "Pattern A", 1u << 5));
  ASSERT_EQ(OpenArpPreset(path), noErr);
  EXPECT_EQ(Page0(3)[kPageMethodAt], kArpMethodDown);
  EXPECT_EQ(Page0(3)[kPageStepCountAt], 5);
  EXPECT_EQ(Name(3), "Bass Line");
  if (gArpeggiatorSlots[5].load() != nullptr) EXPECT_NE(Page0(5)[kPageStepCountAt], 5);
  EXPECT_TRUE(JournalTexts().empty());
}

TEST_F(ArpeggiatorPresets, SeveralRecordsGoIntoTheirSlotsWithTheirList) {
  std::vector<uint8_t> entry(kRemoteEntrySize, 0);
  entry[kRemoteStatusAt] = 0xB4;
  std::vector<uint8_t> file = RecordBytes(kArpMethodUp, 3, "First", 0x05, kRemoteEntrySize);
  const std::vector<uint8_t> second = RecordBytes(kArpMethodChords, 7, "Second", 0);
  file.insert(file.end(), second.begin(), second.end());
  file.insert(file.end(), entry.begin(), entry.end());
  ASSERT_EQ(OpenArpPreset(Write("Two.KRT", file)), noErr);
  EXPECT_EQ(Page0(0)[kPageMethodAt], kArpMethodUp);
  EXPECT_EQ(Page0(0)[kPageStepCountAt], 3);
  EXPECT_EQ(Name(0), "First");
  ASSERT_NE(gArpeggiatorSlots[2].load(), nullptr);
  EXPECT_EQ(Page0(2)[kPageMethodAt], kArpMethodChords);
  EXPECT_EQ(Page0(2)[kPageStepCountAt], 7);
  EXPECT_EQ(Name(2), "Second");
  ASSERT_EQ(gRemoteLists[kRemoteListArpeggiator].size(), size_t(kRemoteEntrySize));
  EXPECT_EQ(gRemoteLists[kRemoteListArpeggiator][kRemoteStatusAt], 0xB4);
}

TEST_F(ArpeggiatorPresets, ADamagedPresetIsRefusedNamingItAndNoSlotChanges) {
  std::vector<uint8_t> two = RecordBytes(kArpMethodUp, 3, "First", 0x05);
  const std::vector<uint8_t> second = RecordBytes(kArpMethodChords, 7, "Second", 0);
  two.insert(two.end(), second.begin(), second.end());
  std::vector<uint8_t> cut(two.begin(), two.end() - 100);
  std::vector<uint8_t> tooManyPages = RecordBytes(kArpMethodUp, 3, "Pages", 0x01);
  WriteBE32(tooManyPages.data() + kArpPageCountAt, kArpPageCount + 1);
  std::vector<uint8_t> unknown = RecordBytes(kArpMethodUp, 3, "Newer", 0x01);
  WriteBE16(unknown.data(), kArpeggiatorVersion + 1);
  std::vector<uint8_t> listPastEnd = RecordBytes(kArpMethodUp, 3, "List", 0x01, kRemoteEntrySize);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* bytes;
  };
  const Case cases[] = {{"second record cut", &cut},
                        {"too many pages", &tooManyPages},
                        {"unknown version", &unknown},
                        {"list past the end", &listPastEnd}};
  InitializePatternPage(gArpeggiatorSlots[0].load(), 0, true);
  const std::vector<uint8_t> before(gArpeggiatorSlots[0].load()->bytes,
                                    gArpeggiatorSlots[0].load()->bytes + kArpeggiatorRecordSize);
  for (const Case& c : cases) {
    MessageJournalClear();
    const std::string path = Write(std::string(c.what) + ".KRT", *c.bytes);
    EXPECT_EQ(OpenArpPreset(path), kErrRecordBadSize) << c.what;
    const std::vector<std::string> shown = JournalTexts();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_NE(shown[0].find(path), std::string::npos) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(gArpeggiatorSlots[0].load()->bytes,
                                   gArpeggiatorSlots[0].load()->bytes + kArpeggiatorRecordSize),
              before)
        << c.what;
    EXPECT_EQ(gArpeggiatorSlots[2].load() == nullptr || Name(2) != "Second", true) << c.what;
  }
}

TEST_F(ArpeggiatorPresets, TheSpinStepsThroughTheFolderInNameOrderAndWraps) {
  // A folder of its own, holding only these three; each preset's step
  // count tells which one is loaded.
  folder_ = MakeTestFolder("arpeggiator_preset_spin");
  const std::string a = Write("A.KRT", RecordBytes(kArpMethodUp, 2, "", 1));
  const std::string b = Write("B.KRT", RecordBytes(kArpMethodUp, 3, "", 1));
  const std::string c = Write("C.KRT", RecordBytes(kArpMethodUp, 4, "", 1));
  ASSERT_EQ(OpenArpPreset(b), noErr);
  struct Step {
    int32_t direction;
    uint8_t steps;
    const char* name;
  };
  for (const Step& step : {Step{1, 4, "C"}, Step{1, 2, "A"}, Step{-1, 4, "C"}, Step{-1, 3, "B"}}) {
    ASSERT_EQ(StepArpPreset(step.direction), noErr) << step.name;
    EXPECT_EQ(Page0(0)[kPageStepCountAt], step.steps) << step.name;
    EXPECT_EQ(Name(0), step.name);
  }
  // A folder emptied since gives up and leaves the slot.
  for (const std::string& path : {a, b, c}) std::remove(path.c_str());
  EXPECT_EQ(StepArpPreset(1), kErrUserCanceled);
  EXPECT_EQ(Page0(0)[kPageStepCountAt], 3);
}

}  // namespace
