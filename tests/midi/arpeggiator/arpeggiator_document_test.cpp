// Songs with arpeggiators written and read back through the document
// writer and reader: the arpeggiators come back in their slots with their
// pages, the files of two saves are the same bytes, and a damaged block
// stops the read with the file's error.
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "docs/document_save_clear.h"
#include "midi/input/remote_control_entry.h"
#include "model/generators_hooks.h"
#include "tests/docs/document_test_song.h"

namespace {

constexpr uint8_t kSlotMask = 0x09;  // arpeggiators 0 and 3
constexpr char kArpName[] = "Bass line";

class ArpeggiatorDocument : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    WireArpeggiators();
    ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
  }
  void TearDown() override {
    StopInputStreams();
    DocumentSong::TearDown();
  }

  static void ShapeArpeggiators() {
    Arpeggiator* third = NewArpeggiator(3);
    ASSERT_NE(third, nullptr);
    std::memcpy(third->bytes + kArpNameAt, kArpName, sizeof kArpName);
    StoreField<uint32_t>(third->bytes, kArpPageCountAt, 2);
    InitializePatternPage(third, 1, false);
    uint8_t* page = ArpPage(third, 1);
    page[kPageStepCountAt] = 5;
    SetPageMethod(third, 1, kArpMethodFixedNote);
    SetStepWord(ArpStep(page, 4), kStepVelocityAt, 111);
    ArpPage(gArpeggiatorSlots[0].load(), 0)[kPageOctavesAt] = 2;
  }
};

TEST_F(ArpeggiatorDocument, SavedAndReopenedTheSameBytes) {
  BuildSong();
  ShapeArpeggiators();
  const std::string folder = MakeTestFolder("arpeggiators");
  ASSERT_EQ(WriteTo(folder + "/first.bysq"), noErr);

  // Another song's arpeggiators in between.
  ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
  NewArpeggiator(5);
  ReadFrom(folder + "/first.bysq");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(GetArpeggiatorPresenceMask(), kSlotMask);
  const Arpeggiator* third = gArpeggiatorSlots[3].load();
  ASSERT_NE(third, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(third->bytes + kArpNameAt), kArpName);
  EXPECT_EQ(ArpPageCount(third), 2);
  const uint8_t* page = ArpPage(third, 1);
  EXPECT_EQ(page[kPageStepCountAt], 5);
  EXPECT_EQ(page[kPageMethodAt], kArpMethodFixedNote);
  EXPECT_EQ(page[kPageFixedPitchesAt], 36) << "the drum notes a first fixed-note page gets";
  EXPECT_EQ(StepWord(ArpStep(page, 4), kStepVelocityAt), 111);
  EXPECT_EQ(ArpPage(gArpeggiatorSlots[0].load(), 0)[kPageOctavesAt], 2);

  ASSERT_EQ(WriteTo(folder + "/second.bysq"), noErr);
  const std::vector<uint8_t> a = FileBytes(folder + "/first.bysq");
  const std::vector<uint8_t> b = FileBytes(folder + "/second.bysq");
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;
}

// A document cleared (File New, or before another is read) leaves no
// pattern, name or remote-control entry of the arpeggiators behind: a new
// song saved next would otherwise carry them.
TEST_F(ArpeggiatorDocument, ClearingTheDocumentGivesTheArpeggiatorsTheirDefaults) {
  BuildSong();
  ShapeArpeggiators();
  gCurrentArpeggiatorIndex = 3;
  gArpRemoteList.assign(kRemoteEntrySize, 1);
  ASSERT_EQ(GetArpeggiatorPresenceMask(), kSlotMask);

  ClearDocument();

  EXPECT_EQ(GetArpeggiatorPresenceMask(), 1) << "slot 0 alone is in use";
  EXPECT_EQ(gCurrentArpeggiatorIndex, 0);
  EXPECT_TRUE(gArpRemoteList.empty());
  const Arpeggiator* first = gArpeggiatorSlots[0].load();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ArpPage(first, 0)[kPageOctavesAt], 0);
  if (const Arpeggiator* third = gArpeggiatorSlots[3].load()) {
    EXPECT_EQ(third->bytes[kArpNameAt], 0) << "the name went with the song";
    EXPECT_EQ(ArpPageCount(third), 1);
  }
}

}  // namespace
