// The older forms of the blocks a window layout brings, read from a file:
// editor track slots widened to sixteen 44-byte entries with their new
// fields zero, and the oldest layout record moved to its current places.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "model/document_header.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/support/test_env.h"
#include "ui/window_layout.h"

namespace {

constexpr int32_t kSlotSize = 44;

std::vector<uint8_t> Bytes(Handle h) {
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}

int16_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  int16_t word = 0;
  std::memcpy(&word, b.data() + at, sizeof(word));
  return word;
}

class LayoutBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    gFileError = noErr;
    path_ = MakeTestFolder("layout-blocks") + "/blocks.bin";
    ASSERT_EQ(TbPathToFileSpec(path_.c_str(), &spec_), noErr);
    ASSERT_EQ(CreateTypedFile(0, 0, spec_.name, FourCC("BYSQ")), noErr);
    saved_ = gDocHeader.versionWord;
  }
  void TearDown() override {
    if (gCurrentFile != kNoNativeFile) CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
    gFileError = noErr;
    gDocHeader.versionWord = saved_;
  }
  // The file holds one block (count given, or the bytes' own) and the stream
  // reads it from the start.
  void FileHolds(const std::vector<uint8_t>& bytes, uint32_t count) {
    uint8_t word[4];
    WriteBE32(word, count);
    std::string text(reinterpret_cast<const char*>(word), 4);
    text.append(bytes.begin(), bytes.end());
    WriteFileBytes(path_, text);
    if (gCurrentFile != kNoNativeFile) CloseFile(gCurrentFile);
    ASSERT_EQ(OpenSpecAsCurrentFile(&spec_), noErr);
  }

  std::string path_;
  FileSpec spec_{};
  uint16_t saved_ = 0;
};

TEST_F(LayoutBlocks, OlderEditorSlotsAreWidenedWithTheirNewFieldsZero) {
  struct Case {
    const char* what;
    int32_t size;       // the stored block
    int32_t entrySize;  // of its entries
  };
  const Case cases[] = {
      {"eight 16-byte halves", 128, 16},
      {"a block of halves cut short", 100, 16},
      {"sixteen 32-byte entries", 512, 32},
      {"32-byte entries cut short", 300, 32},
      {"the current form", 704, 44},
  };
  gDocHeader.versionWord = 1616;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every stored byte nonzero and telling where it came from; byte 15 of
    // each entry negative, so it stays as it was.
    std::vector<uint8_t> stored(size_t(c.size));
    for (int32_t i = 0; i < c.size; ++i) stored[size_t(i)] = uint8_t(1 + i % 100);
    for (int32_t at = 15; at < c.size; at += c.entrySize) stored[size_t(at)] = 0x80;
    FileHolds(stored, uint32_t(c.size));
    DocumentBlockSlot slot{1, 0};
    ASSERT_EQ(ConvertEditorSlotsBlock(&slot, false), noErr);
    ASSERT_NE(slot.presence, 0u);
    const std::vector<uint8_t> slots = Bytes(slot.presence);
    ASSERT_EQ(slots.size(), 704u);
    const int32_t kept = c.entrySize == kSlotSize ? kSlotSize : c.entrySize == 16 ? 16 : 32;
    const int32_t entries = c.entrySize == 16 ? 8 : 16;
    for (int32_t e = 0; e < 16; ++e) {
      for (int32_t b = 0; b < kSlotSize; ++b) {
        const int32_t from = e * c.entrySize + b;
        const bool widened = c.entrySize != kSlotSize;
        const bool cleared = widened && ((b >= 2 && b < 6) || b >= kept);
        const bool held = e < entries && b < kept && from < c.size;
        // An entry's byte 15 that the old form did not hold reads as 0,
        // which counts as a row height not yet taken.
        uint8_t expected = cleared || !held ? 0 : stored[size_t(from)];
        if (b == 15 && expected == 0) expected = 255;
        ASSERT_EQ(slots[size_t(e * kSlotSize + b)], expected) << "entry " << e << " byte " << b;
      }
    }
    TbHandleDispose(slot.presence);
  }
}

TEST_F(LayoutBlocks, AnOlderDocumentsRowHeightMovesFromByte15ToTheWordAt22) {
  struct Case {
    uint16_t version;
    int8_t marker;
    int16_t rowHeightAfter;  // the word at 22
    uint8_t markerAfter;     // byte 15
  };
  const Case cases[] = {
      {1615, 18, 18, 255},
      {1615, 0, 0, 255},
      {1616, 18, 0x2222, 255},  // current documents keep the word
      {1615, -1, 0x2222, 0xFF},
      {1615, -100, 0x2222, uint8_t(-100)},  // converted already: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.version << " " << int(c.marker));
    gDocHeader.versionWord = c.version;
    std::vector<uint8_t> stored(704, 0x22);
    for (int32_t e = 0; e < 16; ++e) stored[size_t(e * kSlotSize + 15)] = uint8_t(c.marker);
    FileHolds(stored, 704);
    DocumentBlockSlot slot{1, 0};
    ASSERT_EQ(ConvertEditorSlotsBlock(&slot, false), noErr);
    const std::vector<uint8_t> slots = Bytes(slot.presence);
    for (int32_t e = 0; e < 16; ++e) {
      EXPECT_EQ(WordAt(slots, size_t(e * kSlotSize + 22)), c.rowHeightAfter);
      EXPECT_EQ(slots[size_t(e * kSlotSize + 15)], c.markerAfter);
    }
    TbHandleDispose(slot.presence);
  }
}

TEST_F(LayoutBlocks, SwappedSlotsAreReadInTheProgramsOrder) {
  gDocHeader.versionWord = 1616;
  std::vector<uint8_t> stored(704, 0);
  stored[0] = 0x01;  // the lane top, big-endian 0x0102
  stored[1] = 0x02;
  stored[15] = 0x80;
  FileHolds(stored, 704);
  DocumentBlockSlot slot{1, 0};
  ASSERT_EQ(ConvertEditorSlotsBlock(&slot, true), noErr);
  EXPECT_EQ(WordAt(Bytes(slot.presence), 0), 0x0102);
  TbHandleDispose(slot.presence);
}

TEST_F(LayoutBlocks, ABlockLongerThanTheFileLeavesTheSlotEmpty) {
  FileHolds(std::vector<uint8_t>(40, 1), 5000);
  DocumentBlockSlot slot{1, 0};
  EXPECT_NE(ConvertEditorSlotsBlock(&slot, false), noErr);
  EXPECT_EQ(slot.presence, 0u);
}

TEST_F(LayoutBlocks, TheOldestLayoutRecordTakesItsCurrentPlaces) {
  for (const int32_t size : {154, 90, 0}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> old(static_cast<size_t>(size), 0);
    for (int32_t i = 0; i < size; ++i) old[size_t(i)] = uint8_t(1 + i % 200);
    Handle record = 0;
    if (size > 0) {
      ASSERT_EQ(TbHandleFromBytes(old.data(), &record, size), noErr);
    } else {
      record = TbHandleNew(0);
    }
    ASSERT_EQ(ConvertOldLayoutRecord(&record), noErr);
    ASSERT_NE(record, 0u);
    const std::vector<uint8_t> now = Bytes(record);
    ASSERT_EQ(now.size(), 600u);
    const auto at = [&](int32_t i) { return i < size ? old[size_t(i)] : uint8_t(0); };
    for (int32_t i = 0; i < 600; ++i) {
      uint8_t expected = 0;
      if (i < 128) expected = at(i);
      if (i >= 512 && i < 528) expected = at(128 + i - 512);
      if (i >= 576 && i < 578) expected = at(144 + i - 576);
      if (i >= 584 && i < 592) expected = at(146 + i - 584);
      ASSERT_EQ(now[size_t(i)], expected) << "byte " << i;
    }
    TbHandleDispose(record);
  }
}

}  // namespace
