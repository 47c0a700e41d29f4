// The arpeggiator records and their document block: new records' defaults,
// byte order, older versions widened, the block's mask, mode byte and
// remote list, damaged blocks refused without a change, and no run-time
// bytes in what is written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/opaque_blocks.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/input/remote_control_entry.h"
#include "model/resolution.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The size is the header plus eight pages, 34 + 8 x 1,088 = 8,738, so the two constants have to
// change together.
constexpr int32_t kV9Size = 8738;
constexpr int32_t kV9Header = 34;

// The ticks of a note-length index at a resolution, from the table's
// definition: weight x clocks per whole / the whole's weight.
int32_t LengthAt(int32_t index, int32_t clocksPerQuarter) {
  // The product is formed before the division, so an integer quotient loses nothing until the end.
  // Index 0 is the whole note: at 384 clocks per quarter the weights cancel and leave 384 x 4 =
  // 1,536 ticks.
  return kNoteLengthWeights[index] * clocksPerQuarter * 4 / kNoteLengthWeights[0];
}

// Copies the bytes out and leaves the handle with the caller, who still has to dispose of it. The
// copy stays valid after that.
std::vector<uint8_t> ArpBlockBytes(Handle h) {
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}

// The caller owns the returned handle, and the tests dispose of it right after the read. EXPECT is
// used because a fatal ASSERT can't appear in a function that returns a value.
Handle ArpHandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}

// A version-9 record in file order: 34-byte header, eight 1,088-byte pages.
std::vector<uint8_t> StoredV9(uint8_t mask, uint32_t remoteBytes, uint8_t sync, int16_t pitch) {
  // Everything not set below stays zero, the output range keys among them, and the test of this
  // version relies on that. The fields are written big-endian because these bytes stand for a
  // block as saved, which the block reader takes.
  std::vector<uint8_t> r(kV9Size, 0);
  WriteBE16(r.data(), 9);
  WriteBE32(r.data() + 2, 1);
  WriteBE32(r.data() + 10, 480);
  r[kArpPresenceMaskAt] = mask;
  // Length in bytes of the remote-control list that follows the last record. The caller must
  // append exactly that many bytes, and passes 0 for a record that isn't first in its block.
  WriteBE32(r.data() + 20, remoteBytes);
  r[kArpOptionsAt] = 0x01;
  uint8_t* page = r.data() + kV9Header;
  WriteBE16(page, 240);
  page[kPageSyncAt] = sync;
  page[kPageStepCountAt] = 8;
  page[kPageMethodAt] = kArpMethodUp;
  page[kPageOctavesAt] = 2;
  page[kPageSwingAt] = 0;  // a zero swing reads as straight
  uint8_t* step = page + kArpPageStepsAt + kArpStepSize;  // step 1
  // The cast keeps the two's-complement bits, so a pitch of -3 is stored as 0xFFFD and must come
  // back signed.
  WriteBE16(step + kStepPitchAt, uint16_t(pitch));
  WriteBE16(step + kStepVelocityAt, 100);
  WriteBE16(step + kStepDurationAt, 8);
  return r;
}

class ArpeggiatorRecords : public ::testing::Test {
 protected:
  // The slots, remote list and resolution are globals shared by the tests. The resolution is set
  // first because step lengths depend on it; reading a zero handle then resets the records to
  // those of a new document.
  void SetUp() override {
    gDocClocksPerQuarter = 384;
    ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
  }
  // Puts back only what is listed here. A test that changes the current index or turns on the
  // real-time switch has to restore it itself.
  void TearDown() override {
    StopInputStreams();
    gAccompanimentMode = 0;
    gArpRemoteList.clear();
  }
  // Saves the present global state as a block. The bytes are copied out before the handle is
  // disposed of, so tests can patch or compare them freely.
  static std::vector<uint8_t> Built() {
    Handle block = 0;
    EXPECT_EQ(BuildArpeggiatorBlock(&block), noErr);
    std::vector<uint8_t> bytes = ArpBlockBytes(block);
    TbHandleDispose(block);
    return bytes;
  }
};

TEST_F(ArpeggiatorRecords, ANewRecordHasThePageDefaults) {
  const Arpeggiator* record = NewArpeggiator(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ArpVersion(record), kArpeggiatorVersion);
  EXPECT_EQ(ArpPageCount(record), 1);
  EXPECT_EQ(record->bytes[kArpToneDirectionAt], 1);
  EXPECT_EQ(record->bytes[kArpOutHighAt], 127);
  const uint8_t* page = ArpPage(record, 0);
  EXPECT_EQ(page[kPageSyncAt], 9);
  EXPECT_EQ(PageStepLength(page), LengthAt(9, 384));
  EXPECT_EQ(page[kPageStepCountAt], 16);
  EXPECT_EQ(page[kPageSwingAt], 50);
  EXPECT_EQ(page[kPageScaleAt], 3);
  // Each slot in use sets the bit of its number: slot 0 gives 1 and slot 2 gives 4, together 0x05.
  EXPECT_EQ(GetArpeggiatorPresenceMask(), 0x05) << "slot 0 always, slot 2 now";
}

TEST_F(ArpeggiatorRecords, SwappingGivesBigEndianFieldsAndComesBack) {
  Arpeggiator* record = NewArpeggiator(0);
  uint8_t* step = ArpStep(ArpPage(record, 0), 3);
  // A negative pitch shows that the sign survives the swap. The tones word has two different
  // bytes, so left in little-endian order it would read as 0x0201 instead of 0x0102.
  SetStepWord(step, kStepPitchAt, -5);
  SetStepWord(step, kStepTonesAt, 0x0102);
  // The swap works in place, so it is given a copy. The live record stays in memory order and
  // serves as the reference for the comparison at the end.
  std::vector<uint8_t> copy(record->bytes, record->bytes + kArpeggiatorRecordSize);
  SwapArpeggiatorRecord(copy.data(), kArpeggiatorRecordSize, true);
  EXPECT_EQ(ReadBE16(copy.data()), kArpeggiatorVersion);
  EXPECT_EQ(ReadBE32(copy.data() + kArpPageCountAt), 1u);
  EXPECT_EQ(ReadBE32(copy.data() + kArpClocksPerQuarterAt), 384u);
  // The offset is worked out from the layout constants: past the header, into page 0's steps, then
  // three whole steps on.
  const size_t stepAt = kArpHeaderSize + kArpPageStepsAt + 3 * kArpStepSize;
  EXPECT_EQ(int16_t(ReadBE16(copy.data() + stepAt + kStepPitchAt)), -5);
  EXPECT_EQ(ReadBE16(copy.data() + stepAt + kStepTonesAt), 0x0102);
  EXPECT_EQ(ReadBE16(copy.data() + kArpHeaderSize), LengthAt(9, 384));
  SwapArpeggiatorRecord(copy.data(), kArpeggiatorRecordSize, false);
  // Comparing the whole record also covers the fields not read above: the second swap has to undo
  // the first byte for byte.
  EXPECT_EQ(0, std::memcmp(copy.data(), record->bytes, kArpeggiatorRecordSize));
}

TEST_F(ArpeggiatorRecords, AVersion9BlockLoadsIntoItsSlotsAsVersion12) {
  // Arpeggiators 0 and 3, saved at 480 clocks per quarter, then two
  // remote-control entries.
  std::vector<uint8_t> block = StoredV9(0x09, 2 * kRemoteEntrySize, 12, 7);
  // Bits 0 and 3 of the first record's mask mean two records back to back in slot order, so this
  // second one goes to slot 3. Its own mask and list length are left at 0.
  const std::vector<uint8_t> second = StoredV9(0, 0, 6, -3);
  block.insert(block.end(), second.begin(), second.end());
  std::vector<uint8_t> remote(2 * kRemoteEntrySize);
  // The two entries make 256 bytes, so the values 0 to 255 each occur once and a shifted or
  // exchanged byte would show. The run-time bytes are then cleared, because the list written at
  // the end must equal this one exactly.
  for (size_t i = 0; i < remote.size(); ++i) remote[i] = uint8_t(i);
  // The entries' run-time bytes are zero on disk.
  for (size_t e = 0; e < remote.size(); e += kRemoteEntrySize)
    std::memset(remote.data() + e + kRemoteRunTimeAt, 0, kRemoteRunTimeBytes);
  block.insert(block.end(), remote.begin(), remote.end());
  Handle h = ArpHandleOf(block);
  ASSERT_EQ(ReadArpeggiatorBlock(h), noErr);
  TbHandleDispose(h);
  EXPECT_EQ(GetArpeggiatorPresenceMask(), 0x09);
  struct Case {
    int32_t slot;
    uint8_t sync;
    int16_t pitch;
  };
  for (const Case& c : {Case{0, 12, 7}, Case{3, 6, -3}}) {
    const Arpeggiator* record = gArpeggiatorSlots[c.slot].load();
    ASSERT_NE(record, nullptr) << c.slot;
    EXPECT_EQ(ArpVersion(record), kArpeggiatorVersion);
    EXPECT_EQ(record->bytes[kArpOptionsAt], 0x01);
    EXPECT_EQ(record->bytes[kArpOutHighAt], 127) << "both range keys 0 give a high key of 127";
    const uint8_t* page = ArpPage(record, 0);
    // Recomputed from the sync index at this resolution, not scaled.
    EXPECT_EQ(PageStepLength(page), LengthAt(c.sync, 384)) << c.slot;
    EXPECT_EQ(page[kPageStepCountAt], 8);
    EXPECT_EQ(page[kPageMethodAt], kArpMethodUp);
    EXPECT_EQ(page[kPageOctavesAt], 2);
    EXPECT_EQ(page[kPageSwingAt], 50);
    const uint8_t* step = ArpStep(page, 1);
    EXPECT_EQ(StepWord(step, kStepPitchAt), c.pitch);
    EXPECT_EQ(StepWord(step, kStepVelocityAt), 100);
    EXPECT_EQ(step[kStepDurationCodeAt], 8);
  }
  // This is fatal on a mismatch because the next check reads inside the second entry.
  ASSERT_EQ(gArpRemoteList.size(), remote.size());
  // In memory order: the command word swapped.
  EXPECT_EQ(RemoteCommand(gArpRemoteList.data() + kRemoteEntrySize),
            uint16_t(remote[kRemoteEntrySize + 4] << 8 | remote[kRemoteEntrySize + 5]));

  // Saving again must give two full-size records of the current version with the list behind them,
  // and the list back in its stored byte order.
  const std::vector<uint8_t> written = Built();
  ASSERT_EQ(written.size(), size_t(2 * kArpeggiatorRecordSize + 256));
  EXPECT_EQ(ReadBE16(written.data()), kArpeggiatorVersion);
  EXPECT_EQ(written[kArpPresenceMaskAt], 0x09);
  EXPECT_EQ(ReadBE32(written.data() + kArpRemoteListLengthAt), 256u);
  EXPECT_EQ(std::vector<uint8_t>(written.end() - 256, written.end()), remote);
}

TEST_F(ArpeggiatorRecords, PageCountCoversTheCurrentPage) {
  std::vector<uint8_t> stored(kArpeggiatorRecordSize, 0);
  // StoreField is used here instead of the big-endian writers because LoadArpeggiatorRecord takes
  // a record in memory order, unlike the block reader.
  StoreField<uint16_t>(stored.data(), kArpVersionAt, kArpeggiatorVersion);
  StoreField<uint32_t>(stored.data(), kArpPageCountAt, 3);
  stored[kArpCurrentPageAt] = 5;
  const Arpeggiator* record = LoadArpeggiatorRecord(stored.data(), kArpeggiatorRecordSize, 1);
  ASSERT_NE(record, nullptr);
  // The current page counts from 0, so page 5 needs six pages, and the stored count of 3 is raised
  // to 6.
  EXPECT_EQ(ArpPageCount(record), 6);
  // Page 5 was stored as zeros, and its zero swing is still read as 50 although the record is
  // already of the current version.
  EXPECT_EQ(ArpPage(record, 5)[kPageSwingAt], 50);
  EXPECT_EQ(record->bytes[kArpCodesAt], 1) << "the seven default codes";
  EXPECT_EQ(record->bytes[kArpCodesAt + 2], 6);
}

TEST_F(ArpeggiatorRecords, AnOccupancyByteOfZeroReadsOneRecord) {
  Arpeggiator* first = NewArpeggiator(0);
  first->bytes[kArpNameAt] = 'A';
  std::vector<uint8_t> block = Built();
  // The saved mask had bit 0 set. Clearing it leaves a block that names no slot but still holds
  // one record, which must load into slot 0.
  block[kArpPresenceMaskAt] = 0;
  // Created after the block was built, so slot 5 is in use at the time of reading but has no
  // record in the block.
  NewArpeggiator(5);
  Handle h = ArpHandleOf(block);
  ASSERT_EQ(ReadArpeggiatorBlock(h), noErr);
  TbHandleDispose(h);
  EXPECT_EQ(gArpeggiatorSlots[0].load()->bytes[kArpNameAt], 'A');
  // Slot 5 lives on but its content is the new document's: the defaults.
  EXPECT_EQ(ArpPage(gArpeggiatorSlots[5].load(), 0)[kPageStepCountAt], kArpDefaultStepCount);
}

TEST_F(ArpeggiatorRecords, TheCurrentRecordFollowsTheIndexASongSets) {
  // A song saved with arpeggiator 4 current: after a reset, reading it
  // makes slot 4's record the one the window edits again.
  NewArpeggiator(4)->bytes[kArpNameAt] = 'D';
  gCurrentArpeggiatorIndex = 4;
  const std::vector<uint8_t> block = Built();
  // The reset moves the index back to 0, so the 4 found after the next read can only have come
  // from the block.
  ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
  EXPECT_EQ(gCurrentArpeggiator.get(), gArpeggiatorSlots[0].load()) << "a reset makes slot 0 current";
  Handle h = ArpHandleOf(block);
  ASSERT_EQ(ReadArpeggiatorBlock(h), noErr);
  TbHandleDispose(h);
  ASSERT_EQ(gCurrentArpeggiatorIndex, 4);
  ASSERT_NE(gCurrentArpeggiator.get(), nullptr);
  EXPECT_EQ(gCurrentArpeggiator.get(), gArpeggiatorSlots[4].load());
  // Comparing pointers shows only that the right slot is current. The name shows that its saved
  // content came back too.
  EXPECT_EQ(gCurrentArpeggiator.get()->bytes[kArpNameAt], 'D');
  // An index past the slots reads as no record rather than past the table.
  gCurrentArpeggiatorIndex = kArpeggiatorCount;
  EXPECT_EQ(gCurrentArpeggiator.get(), nullptr);
  gCurrentArpeggiatorIndex = 0;
}

TEST_F(ArpeggiatorRecords, WrittenBlocksHoldNoRunTimeBytesAndRepeat) {
  // A stored record whose step had a run: its pointer field set, the pitch
  // it was built from in byte 14.
  std::vector<uint8_t> stored(kArpeggiatorRecordSize, 0);
  StoreField<uint16_t>(stored.data(), kArpVersionAt, kArpeggiatorVersion);
  StoreField<uint32_t>(stored.data(), kArpPageCountAt, 1);
  std::memset(stored.data() + kArpRunStateAt, 0xAB, kArpRunStateBytes);
  uint8_t* step = stored.data() + kArpHeaderSize + kArpPageStepsAt;
  SetStepWord(step, kStepPitchAt, 9);
  // The pitch word says 9 and the copy says 4. Because the note-list field below is set, loading
  // takes the copy, and the step comes back with pitch 4.
  step[kStepPitchCopyAt] = 4;
  std::memset(step + kStepNoteListAt, 0xCD, kStepNoteListBytes);
  ASSERT_NE(LoadArpeggiatorRecord(stored.data(), kArpeggiatorRecordSize, 0), nullptr);
  EXPECT_EQ(StepWord(ArpStep(ArpPage(gArpeggiatorSlots[0].load(), 0), 0), kStepPitchAt), 4);

  const std::vector<uint8_t> first = Built();
  for (size_t i = 0; i < kArpRunStateBytes; ++i) EXPECT_EQ(first[kArpRunStateAt + i], 0) << i;
  // Goes through every step of every page, not just the one filled above. ASSERT stops at the
  // first non-zero byte, so one fault doesn't print thousands of failures.
  for (int32_t p = 0; p < kArpPageCount; ++p) {
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      const size_t at = size_t(kArpHeaderSize + p * kArpPageSize + kArpPageStepsAt + s * kArpStepSize) + kStepNoteListAt;
      for (size_t i = 0; i < kStepNoteListBytes; ++i) ASSERT_EQ(first[at + i], 0) << p << " " << s;
    }
  }
  Handle h = ArpHandleOf(first);
  ASSERT_EQ(ReadArpeggiatorBlock(h), noErr);
  TbHandleDispose(h);
  // Reading a written block and writing it again must reproduce it byte for byte, so nothing in it
  // may depend on the session.
  EXPECT_EQ(Built(), first);
}

TEST_F(ArpeggiatorRecords, TheModeByteHasOneMeaning) {
  struct Case {
    uint8_t realTime;
    uint8_t accompaniment;
    uint8_t byte8;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, kArpModeRealTimeOn}, Case{0, 1, kArpModeAccompaniment},
                        Case{1, 1, kArpModeRealTimeOn | kArpModeAccompaniment}}) {
    SetRealTimeArpeggiatorOn(c.realTime);
    gAccompanimentMode = c.accompaniment;
    const std::vector<uint8_t> block = Built();
    EXPECT_EQ(block[kArpModesAt], c.byte8);
    // Both switches are turned to the opposite before reading, so the values checked afterwards
    // must come from the block. For the case 1, 0 the state is 0, 1 until the read restores it.
    SetRealTimeArpeggiatorOn(1 - c.realTime);
    gAccompanimentMode = uint8_t(1 - c.accompaniment);
    Handle h = ArpHandleOf(block);
    ASSERT_EQ(ReadArpeggiatorBlock(h), noErr);
    TbHandleDispose(h);
    EXPECT_EQ(gRealTimeArpOn.load(), c.realTime);
    EXPECT_EQ(gAccompanimentMode, c.accompaniment);
  }
  // The switch left on would keep the clock awake for the tests after.
  SetRealTimeArpeggiatorOn(0);
  gAccompanimentMode = 0;
}

TEST_F(ArpeggiatorRecords, DamagedBlocksChangeNothing) {
  NewArpeggiator(0)->bytes[kArpNameAt] = 'K';
  const std::vector<uint8_t> good = Built();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> twoNamed = good;
  // 0x03 sets bits 0 and 1 and so calls for two records, while the block is only long enough for
  // one.
  twoNamed[kArpPresenceMaskAt] = 0x03;
  std::vector<uint8_t> listPastEnd = good;
  // The good block ends with its record and has no remote list, so a length of even 1 reaches one
  // byte past the end.
  WriteBE32(listPastEnd.data() + kArpRemoteListLengthAt, 1);
  std::vector<uint8_t> shortOld = StoredV9(1, 0, 9, 0);
  // One byte short is the smallest cut: 8,737 bytes where version 9 needs 8,738.
  shortOld.resize(shortOld.size() - 1);
  const Case cases[] = {
      {"the mask names two records, the block holds one", twoNamed},
      {"the remote list runs past the block", listPastEnd},
      {"a version-9 record cut short", shortOld},
      {"shorter than the mask byte", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
  };
  for (const Case& c : cases) {
    // The name is set again for each case, so every one starts from the same marked record
    // whatever the case before it did.
    NewArpeggiator(0)->bytes[kArpNameAt] = 'K';
    Handle h = ArpHandleOf(c.bytes);
    EXPECT_EQ(ReadArpeggiatorBlock(h), kErrRecordBadSize) << c.what;
    TbHandleDispose(h);
    EXPECT_EQ(gArpeggiatorSlots[0].load()->bytes[kArpNameAt], 'K') << c.what;
  }
}

// Versions 7 and 8 keep a 30-byte header and eight pages whose settings
// come first and whose 32 steps of 32 bytes follow them; below version 7 a
// page keeps its settings only. Below version 11 the step's duration word
// holds the code and a tone byte apart.
TEST_F(ArpeggiatorRecords, OlderVersionsAreWidened) {
  struct Case {
    uint16_t version;
    int32_t pageBytes, settingsBytes;  // steps follow the settings; 0: none kept
    uint8_t code, tone;
    uint8_t wantCode, wantSelection;
    int16_t wantTones;
  };
  const Case cases[] = {
      {8, 1056, 32, 8, 2, 8, 2, 0},
      {7, 1052, 28, 6, 18, 6, kToneMask, 2},
      {6, 156, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int32_t header = 30;
    std::vector<uint8_t> stored(size_t(header + 8 * c.pageBytes), 0);
    StoreField<uint16_t>(stored.data(), kArpVersionAt, c.version);
    StoreField<uint32_t>(stored.data(), kArpPageCountAt, 2);
    stored[kArpInLowAt] = 36;
    stored[kArpInHighAt] = 60;
    // Page 1 is filled instead of page 0 because finding it depends on the old page size; a wrong
    // stride would read zeros or other fields here.
    uint8_t* page1 = stored.data() + header + c.pageBytes;
    page1[kPageSyncAt] = 6;
    page1[kPageStepCountAt] = 12;
    page1[kPageMethodAt] = kArpMethodDown;
    if (c.settingsBytes != 0) {
      uint8_t* step = page1 + c.settingsBytes + 3 * kArpStepSize;
      SetStepWord(step, kStepPitchAt, -4);
      step[kStepDurationCodeAt] = c.code;
      step[kStepSelectionAt] = c.tone;
    }
    // Checks the layout built here against the loader's own size for that version. For version 8
    // both must be 30 + 8 x 1,056 = 8,478 bytes.
    ASSERT_EQ(int32_t(stored.size()), ArpeggiatorRecordSize(c.version)) << c.version;
    const Arpeggiator* record = LoadArpeggiatorRecord(stored.data(), int32_t(stored.size()), 4);
    ASSERT_NE(record, nullptr) << c.version;
    EXPECT_EQ(ArpVersion(record), kArpeggiatorVersion);
    EXPECT_EQ(ArpPageCount(record), 2);
    EXPECT_EQ(record->bytes[kArpInLowAt], 36);
    EXPECT_EQ(record->bytes[kArpInHighAt], 60);
    EXPECT_EQ(record->bytes[kArpOutHighAt], 127) << "no output range before version 10";
    const uint8_t* page = ArpPage(record, 1);
    EXPECT_EQ(page[kPageStepCountAt], 12) << c.version;
    EXPECT_EQ(page[kPageMethodAt], kArpMethodDown) << c.version;
    // No step length was stored, so the expected value can only be derived from sync index 6 and
    // the document's resolution.
    EXPECT_EQ(PageStepLength(page), LengthAt(6, 384)) << c.version;
    const uint8_t* step = ArpStep(page, 3);
    // Version 6 has no stored steps, so there is no pitch to compare. The checks below still run
    // for it and expect zeros.
    if (c.settingsBytes != 0) EXPECT_EQ(StepWord(step, kStepPitchAt), -4) << c.version;
    EXPECT_EQ(step[kStepDurationCodeAt], c.wantCode) << c.version;
    EXPECT_EQ(step[kStepSelectionAt], c.wantSelection) << c.version;
    EXPECT_EQ(StepWord(step, kStepTonesAt), c.wantTones) << c.version;
  }
}

}  // namespace
