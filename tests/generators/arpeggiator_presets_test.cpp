// Arpeggiator presets opened from files written here in the file's byte
// order: one record goes into the current slot under the file's name,
// several into the slots the mask names with the list they carry, and a
// damaged file is refused naming it with every slot as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "ui/file_choosers.h"
#include "generators/arpeggiator_presets.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/input/remote_control_entry.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "tests/support/journal_texts.h"
#include "tests/support/save_chooser.h"
#include "tests/support/test_env.h"

namespace {

class ArpeggiatorPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
    gArpRemoteList.clear();
    gCurrentArpeggiatorIndex = 0;
    MessageJournalClear();
    folder_ = MakeTestFolder("arpeggiator_presets");
  }
  void TearDown() override {
    gArpRemoteList.clear();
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
  ASSERT_EQ(gArpRemoteList.size(), size_t(kRemoteEntrySize));
  EXPECT_EQ(gArpRemoteList[kRemoteStatusAt], 0xB4);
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

// The reports a failed write gives, with the file each names.
std::vector<std::string> gReportedFiles;
void RecordFileReport(const ErrorReport& report) {
  gReportedFiles.push_back(report.file != nullptr ? StringFromPascal(report.file->name) : std::string());
}

std::vector<uint8_t> SlotBytes(int32_t slot) {
  const Arpeggiator* record = gArpeggiatorSlots[slot].load();
  return std::vector<uint8_t>(record->bytes, record->bytes + kArpeggiatorRecordSize);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Slots 0, 3 and 6 with pages and steps of their own, and a list of two
// entries: what a written preset must give back.
class WrittenArpeggiatorPresets : public ArpeggiatorPresets {
 protected:
  void SetUp() override {
    ArpeggiatorPresets::SetUp();
    for (int32_t slot : {0, 3, 6}) {
      Arpeggiator* record = NewArpeggiator(slot);
      ASSERT_NE(record, nullptr);
      EnsurePatternPages(record, 2 + slot);
      for (int32_t p = 0; p < 2 + slot; ++p) {
        uint8_t* page = ArpPage(record, p);
        page[kPageMethodAt] = uint8_t((slot + p) % kArpMethodFixedNote);
        page[kPageStepCountAt] = uint8_t(3 + slot + p);
        page[kPageSwingAt] = uint8_t(40 + p);
        for (int32_t s = 0; s < kArpStepCount; ++s) {
          SetStepWord(ArpStep(page, s), kStepPitchAt, int16_t(s - slot - p));
          SetStepWord(ArpStep(page, s), kStepVelocityAt, int16_t(s * 3 + slot));
        }
      }
      std::snprintf(reinterpret_cast<char*>(record->bytes + kArpNameAt), kArpNameBytes, "Slot %d", int(slot));
    }
    gCurrentArpeggiatorIndex = 3;
    for (uint8_t status : {uint8_t(0xB2), uint8_t(0x93)}) {
      std::vector<uint8_t> entry(kRemoteEntrySize, 0);
      entry[kRemoteStatusAt] = status;
      gArpRemoteList.insert(gArpRemoteList.end(), entry.begin(),
                                                  entry.end());
    }
    savedReport_ = gUserFeedback.Report;
    gUserFeedback.Report = RecordFileReport;
    gReportedFiles.clear();
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    gUserFeedback.Report = savedReport_;
    ArpeggiatorPresets::TearDown();
  }
  FileSpec Spec(const std::string& name) const { return SpecOfPath(folder_ + "/" + name); }
  void (*savedReport_)(const ErrorReport&) = nullptr;
};

// Every slot the mask names comes back byte for byte into cleared slots,
// with the list; read back and written again, the file is the same.
TEST_F(WrittenArpeggiatorPresets, APresetWrittenReadsBackToTheSameBytes) {
  const FileSpec spec = Spec("Set.KRT");
  const uint8_t mask = GetArpeggiatorPresenceMask();
  std::vector<std::vector<uint8_t>> before;
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot)
    before.push_back((mask & (1u << slot)) != 0 ? SlotBytes(slot) : std::vector<uint8_t>());
  const std::vector<uint8_t> list = gArpRemoteList;
  ASSERT_EQ(WriteArpPreset(&spec, true), noErr);
  const std::vector<uint8_t> written = FileBytes(StringFromPascal(spec.name));

  ResetArpeggiators();
  gArpRemoteList.clear();
  ASSERT_EQ(OpenArpPreset(StringFromPascal(spec.name)), noErr);
  const int32_t first = __builtin_ctz(mask);
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) {
    if ((mask & (1u << slot)) == 0) continue;
    std::vector<uint8_t> after = SlotBytes(slot);
    if (slot == first) {
      // The first record carries the set's fields: the mask of the slots
      // written and the list's length.
      EXPECT_EQ(after[kArpPresenceMaskAt], mask);
      EXPECT_EQ(LoadField<uint32_t>(after.data(), kArpRemoteListLengthAt), list.size());
      for (size_t at : {kArpModesAt, kArpPresenceMaskAt, kArpCurrentIndexAt}) after[at] = before[size_t(slot)][at];
      std::memcpy(after.data() + kArpRemoteListLengthAt, before[size_t(slot)].data() + kArpRemoteListLengthAt, 4);
    }
    EXPECT_EQ(after, before[size_t(slot)]) << "slot " << slot;
  }
  EXPECT_EQ(gArpRemoteList, list);
  // Which arpeggiator the window shows is not the preset's to change.
  gCurrentArpeggiatorIndex = 3;
  ASSERT_EQ(WriteArpPreset(&spec, true), noErr);
  const std::vector<uint8_t> again = FileBytes(StringFromPascal(spec.name));
  ASSERT_EQ(again.size(), written.size());
  const auto differs = std::mismatch(again.begin(), again.end(), written.begin());
  EXPECT_EQ(differs.first, again.end()) << "first difference at " << (differs.first - again.begin());
  EXPECT_TRUE(gReportedFiles.empty());
}

// The current record alone is a preset of one: it goes into whatever slot
// is current when opened, and carries the list too.
TEST_F(WrittenArpeggiatorPresets, TheCurrentRecordAloneGoesIntoTheCurrentSlot) {
  const FileSpec spec = Spec("Slot 3.KRT");
  const std::vector<uint8_t> three = SlotBytes(3);
  ASSERT_EQ(WriteArpPreset(&spec, false), noErr);
  EXPECT_EQ(FileBytes(StringFromPascal(spec.name)).size(),
            size_t(kArpeggiatorRecordSize) + gArpRemoteList.size());
  gCurrentArpeggiatorIndex = 6;
  ASSERT_EQ(OpenArpPreset(StringFromPascal(spec.name)), noErr);
  const std::vector<uint8_t> six = SlotBytes(6);
  EXPECT_TRUE(std::equal(six.begin() + kArpHeaderSize, six.end(), three.begin() + kArpHeaderSize));
  EXPECT_EQ(Name(6), "Slot 3");
}

// A write that fails keeps the file it would have replaced whole and is
// reported once, naming it.
TEST_F(WrittenArpeggiatorPresets, AFailedWriteKeepsTheOldFileAndNamesIt) {
  const FileSpec spec = Spec("Kept.KRT");
  const std::string path = StringFromPascal(spec.name);
  ASSERT_EQ(WriteArpPreset(&spec, false), noErr);
  const std::vector<uint8_t> old = FileBytes(path);
  InjectFileWriteFault(1, kErrDiskFull);
  EXPECT_EQ(WriteArpPreset(&spec, true), kErrDiskFull);
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(gReportedFiles, std::vector<std::string>{path});
  InjectFileWriteFault(0, noErr);
  gReportedFiles.clear();
  // A folder that takes no new file; the superuser writes into any.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    EXPECT_NE(WriteArpPreset(&spec, true), noErr);
    chmod(folder_.c_str(), 0755);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(gReportedFiles, std::vector<std::string>{path});
  }
}

// "Save Preset As..": the chooser opens on the presets folder proposing the
// current arpeggiator's name; its second kind writes that record alone,
// and a cancelled chooser writes nothing.
TEST_F(WrittenArpeggiatorPresets, SaveAsProposesTheNameInThePresetsFolder) {
  const auto saved = InstallSaveChooser();
  const std::string path = folder_ + "/Chosen.KRT";
  EXPECT_EQ(SaveArpPreset(), kErrUserCanceled);
  EXPECT_TRUE(FileBytes(path).empty());
  gSaveChooser.target = path;
  EXPECT_EQ(SaveArpPreset(), noErr);
  gUserInterface.ChooseFileToSave = saved;
  EXPECT_EQ(gSaveChooser.proposed, (std::vector<std::string>{"Slot 3", "Slot 3"}));
  EXPECT_EQ(gSaveChooser.slots, (std::vector<int16_t>{kPresetFolderSlot, kPresetFolderSlot}));
  EXPECT_EQ(FileBytes(path).size(), size_t(kArpeggiatorRecordSize) + gArpRemoteList.size());
}

}  // namespace
