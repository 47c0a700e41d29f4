// Records as documents store them: the byte-order converters, the layouts of
// older versions brought to the current ones, and the bounds every converter
// keeps (a record too small for its change is refused and left alone).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "docs/file_stream.h"
#include "docs/header_swap.h"
#include "docs/opaque_blocks.h"
#include "docs/output_records.h"
#include "docs/section_records.h"
#include "docs/section_records_convert.h"
#include "docs/track_records_disk.h"
#include "docs/track_records_disk_audio.h"
#include "model/loops.h"
#include "model/output_channel.h"
#include "model/section.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// A failed creation records a test failure but does not stop the test, so the caller still gets h,
// which started as 0. The caller owns the handle and gives it back with TbHandleDispose.
Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}

// --- Header --------------------------------------------------------------------

TEST(HeaderRecords, NoteValueStoredForm) {
  struct Case {
    float value;
    uint8_t stored[4];  // the bytes on disk
    float readBack;
  };
  // The stored bytes follow from the whole part of the value: 384 is 0x00000180, reversed it is
  // 0x80010000, that number as a float is 0x4F000100, and its bytes in little-endian memory are 00
  // 01 00 4F. In the same way 96 gives 0x60000000 and then 0x4EC00000. A fraction has no place in
  // the integer, so 96.75 comes back as 96.
  const Case cases[] = {
      {384.0f, {0x00, 0x01, 0x00, 0x4F}, 384.0f},
      {96.75f, {0x00, 0x00, 0xC0, 0x4E}, 96.0f},  // the fraction is lost
      {0.0f, {0x00, 0x00, 0x00, 0x00}, 0.0f},
  };
  for (const Case& c : cases) {
    DocumentHeader h = {};
    h.editorNoteValue = c.value;
    // The flag gives the direction: true turns the memory form into the stored one, false turns it
    // back. Both work in place on the same struct, so the stored bytes have to be compared between
    // the two calls.
    SwapHeaderRest(&h, true);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
    EXPECT_EQ(std::memcmp(bytes + 144, c.stored, 4), 0) << c.value;
    SwapHeaderRest(&h, false);
    // The unary plus hands EXPECT_EQ a copy of the value. Without it the macro, which takes its
    // arguments by reference, would bind to the field inside the record.
    EXPECT_EQ(+h.editorNoteValue, c.readBack) << c.value;
  }
  // Stored forms that no note value gives read as 0 instead of overflowing.
  for (uint32_t bits : {0x7FC00000u /* NaN */, 0xBF800000u /* -1 */, 0x7F7FFFFFu /* huge */}) {
    float stored;
    // The copy moves the bits without a numeric conversion. An assignment would turn 0x7FC00000
    // into the ordinary number 2143289344 instead of a NaN.
    std::memcpy(&stored, &bits, 4);
    EXPECT_EQ(NoteValueFromFile(stored), 0.0f) << std::hex << bits;
  }
}

// The header is converted in two calls, and between them each field set here must be swapped
// exactly once: skipped or swapped twice, 0x0102 would read back as 0x0201. The reads at fixed
// offsets also pin the layout, so a field that moves inside DocumentHeader fails here.
TEST(HeaderRecords, StartAndRestFields) {
  DocumentHeader h = {};
  h.sectionSlotCount = 0x0102;
  h.versionWord = 0x0750;
  h.clocksPerQuarter = 0x01020304;
  h.currentSectionIndex = 3;
  h.gridDivision = 4;
  h.listFontSize = 12;
  SwapHeaderStart(&h);
  SwapHeaderRest(&h, true);
  const auto* b = reinterpret_cast<const uint8_t*>(&h);
  EXPECT_EQ(ReadBE16(b + 0), 0x0102);
  EXPECT_EQ(ReadBE16(b + 2), 0x0750);
  EXPECT_EQ(ReadBE32(b + 8), 0x01020304u);
  EXPECT_EQ(ReadBE16(b + 12), 3);
  EXPECT_EQ(ReadBE32(b + 148), 4u);
  EXPECT_EQ(ReadBE16(b + 100), 12);
}

// --- Sections and tracks --------------------------------------------------------

TEST(SectionRecords, HeaderConversionClearsTheBytesAfterWord2) {
  std::vector<uint8_t> header(kSectionHeaderSize, 0);
  StoreField<uint16_t>(header.data(), 0, 3);
  // This word covers bytes 2 to 5, so bytes 4 and 5 hold non-zero values before the conversion.
  // The zeros expected there later must therefore come from the conversion itself.
  StoreField<uint32_t>(header.data(), 2, 0xAABBCCDD);
  StoreField<int32_t>(header.data(), 8, 1000);
  StoreField<int32_t>(header.data(), 18, 7);  // not a converted field
  StoreField<float>(header.data(), 190, 1.5f);
  StoreField<uint16_t>(header.data(), 334, 384);
  SwapSectionHeader(header.data());
  EXPECT_EQ(ReadBE16(header.data()), 3);
  EXPECT_EQ(header[4], 0);
  EXPECT_EQ(header[5], 0);
  EXPECT_EQ(ReadBE32(header.data() + 8), 1000u);
  EXPECT_EQ(LoadField<int32_t>(header.data(), 18), 7);
  EXPECT_EQ(ReadBE16(header.data() + 334), 384);
  // A second conversion undoes the first for the fields that are swapped, and the float at 190 is
  // checked through this round trip. It would not bring back bytes 4 and 5, which the first call
  // cleared.
  SwapSectionHeader(header.data());
  EXPECT_EQ(LoadField<float>(header.data(), 190), 1.5f);
}

TEST(SectionRecords, TrackSizeWordsRefuseDamageBeforeConverting) {
  struct Case {
    const char* what;
    std::vector<int16_t> sizes;  // file order sizes of the records
    int32_t blockSize;
    OSErr result;
  };
  // The records start at 404. A first size of 384 puts the second record at 788, where 400 bytes
  // would end at 1188, past the block's 1180. In the last case the block ends at 788, so there is
  // no room even for the second size word.
  const Case cases[] = {
      {"two records", {384, 392}, 404 + 776, noErr},
      {"a size of 2", {384, 2}, 404 + 386, kErrRecordBadSize},
      {"a record past the block", {384, 400}, 404 + 776, kErrRecordBadSize},
      {"a count past the block", {384, 384}, 404 + 384, kErrRecordBadSize},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block(size_t(std::max(c.blockSize, 404 + 4)), 0);
    int32_t at = 404;
    for (int16_t size : c.sizes) {
      // The size word is written just when it lies inside the buffer. The case whose count runs
      // past the block depends on this, because its second word would begin at the buffer's end.
      if (at + 2 <= int32_t(block.size())) WriteBE16(block.data() + at, uint16_t(size));
      at += size;
    }
    const std::vector<uint8_t> before = block;
    EXPECT_EQ(SwapTrackSizeWords(block.data(), c.blockSize, 404, int32_t(c.sizes.size()), false), c.result) << c.what;
    if (c.result != noErr) {
      // The bad record comes second in the refused cases, after a good one of 384 bytes. Equal
      // bytes show that the sizes are checked before the first word is swapped, so a refused block
      // is not left half converted.
      EXPECT_EQ(block, before) << c.what;
    }
  }
}

TEST(SectionRecords, StoredTrackRecordRules) {
  // 0x750 is 1872 on the same scale as the decimal versions below. The smallest section is a
  // header alone, while the smallest subsection also holds one track record: 404 + 384 = 788 for
  // 0x750, and 218 + 144 for 1040.
  const StoredSectionLayout current = StoredSectionLayoutOf(0x750);
  EXPECT_EQ(current.headerSize, 404);
  EXPECT_EQ(current.trackSize, 384);
  EXPECT_EQ(StoredSectionLayoutOf(1700).trackSize, 264);
  EXPECT_EQ(StoredSectionLayoutOf(1600).headerSize, 348);
  EXPECT_EQ(StoredSectionLayoutOf(1600).refSize, 4);
  EXPECT_EQ(StoredSectionLayoutOf(1000).headerSize, 154);
  EXPECT_EQ(MinimumSectionSize(1700), 404);
  EXPECT_EQ(MinimumSectionSize(1025), 154);
  EXPECT_EQ(MinimumSectionSize(1026), 218);
  EXPECT_EQ(MinimumSubsectionSize(1026), 262);
  EXPECT_EQ(MinimumSubsectionSize(1040), 218 + 144);
  EXPECT_EQ(MinimumSubsectionSize(0x750), 788);

  std::vector<uint8_t> block(404 + 392, 0);
  WriteBE16(block.data(), 1);
  WriteBE16(block.data() + 404, 392);
  // Byte 2 of a track record counts its references, which take 8 bytes in the current layout. One
  // reference gives 384 + 8 = 392, the stored size; two would need 400.
  block[404 + 2] = 1;
  EXPECT_EQ(CheckStoredTrackRecords(block.data(), int32_t(block.size()), current), noErr);
  block[404 + 2] = 2;  // two references do not fit 392 bytes
  EXPECT_EQ(CheckStoredTrackRecords(block.data(), int32_t(block.size()), current), kErrRecordBadSize);
  block[404 + 2] = 1;
  block.push_back(0);  // a byte after the last record
  EXPECT_EQ(CheckStoredTrackRecords(block.data(), int32_t(block.size()), current), kErrRecordBadSize);
}

// A 1600 section: 348-byte header, 192-byte tracks with 4-byte references,
// handle words at their old places.
TEST(SectionRecords, OldLayoutWidensToTheCurrentOne) {
  std::vector<uint8_t> block(348 + 196, 0);
  WriteBE16(block.data(), 1);
  WriteBE16(block.data() + 38, 512);             // tempo scale
  StoreField<uint32_t>(block.data(), 40, 0x11);  // old marker list word
  StoreField<uint32_t>(block.data(), 96, 0x22);  // old editor rows word
  block[195] = 9;
  WriteBE16(block.data() + 168, 40);
  WriteBE16(block.data() + 170, 50);
  // Edge i of listColumns sits at 154 + 2 * i, so 7 is at 168, 8 at 170 and 11 at 176. The word at
  // 178 lies past the twelfth edge and has to arrive in reserved178 instead.
  WriteBE16(block.data() + 176, 0xFFFE);  // the twelfth column edge, signed
  WriteBE16(block.data() + 178, 7);       // the word after the edges
  uint8_t* t = block.data() + 348;
  WriteBE16(t, 196);
  t[2] = 1;
  t[3] = 5;
  WriteBE32(t + 22, 28);
  // These words are handles, written with StoreField in memory order, unlike the big-endian
  // numbers around them. The conversion moves them to their new places without swapping, so 0x33
  // is still 0x33 afterwards.
  StoreField<uint32_t>(t, 72, 0x33);   // old loop record word
  StoreField<uint32_t>(t, 140, 0x44);  // old second audio word
  StoreField<uint32_t>(t, 124, 0x55);  // cleared in old files
  StoreField<uint32_t>(t, 192, 0x66);  // the reference
  // The vector grows from 544 to 796 bytes, which can move its storage. The pointer t must not be
  // used after this call, and the checks start again from block.data().
  ASSERT_EQ(ConvertSectionFromFile(&block, 1600), noErr);
  ASSERT_EQ(block.size(), size_t(404 + 392));
  const auto* s = reinterpret_cast<const Section*>(block.data());
  EXPECT_EQ(+s->trackCount, 1);
  EXPECT_EQ(+s->tempoScale, 512);
  EXPECT_EQ(+s->markerList, 0x11u);
  EXPECT_EQ(+s->editorTrackRows, 0x22u);
  EXPECT_EQ(LoadField<uint32_t>(block.data(), 40), 0u);
  EXPECT_EQ(+s->mixerFocus, 9);  // byte 195 moved into the word at 18
  EXPECT_EQ(+s->oldMixerFocus, 0);
  EXPECT_EQ(+s->listColumns[7], 40);
  EXPECT_EQ(+s->listColumns[8], 50);
  EXPECT_EQ(+s->listColumns[11], -2);
  EXPECT_EQ(+s->reserved178[0], 7);
  const auto* track = reinterpret_cast<const Track*>(block.data() + 404);
  // The size word has to follow the widening, from 192 + 4 to 384 + 8, because the walk over the
  // track records steps from one to the next by it.
  EXPECT_EQ(+track->recordSize, 392);
  EXPECT_EQ(+track->number, 5);
  EXPECT_EQ(+track->eventBytes, 28);
  EXPECT_EQ(+track->loopRecord, 0x33u);
  EXPECT_EQ(+track->audioData2, 0x44u);
  EXPECT_EQ(LoadField<uint32_t>(track, 124), 0u);
  EXPECT_EQ(+reinterpret_cast<const SubsectionRefEntry*>(block.data() + 404 + 384)->section, 0x66u);
}

TEST(SectionRecords, OlderVersionsConvertTheirFields) {
  // Before 835 the tempo scale was stored as a quarter.
  std::vector<uint8_t> block(154, 0);
  WriteBE16(block.data() + 38, 512);
  ASSERT_EQ(ConvertSectionFromFile(&block, 800), noErr);
  EXPECT_EQ(+reinterpret_cast<const Section*>(block.data())->tempoScale, 2048);
  // Files up to 1568: the column at 172 takes 170's value and 170 takes 168's.
  std::vector<uint8_t> columns(218, 0);
  WriteBE16(columns.data() + 168, 40);
  WriteBE16(columns.data() + 170, 50);
  ASSERT_EQ(ConvertSectionFromFile(&columns, 1500), noErr);
  // The two moves depend on their order: 170's 50 must reach 172 before 168's 40 is written to
  // 170. The other way round both columns would hold 40.
  EXPECT_EQ(+reinterpret_cast<const Section*>(columns.data())->listColumns[9], 50);
  EXPECT_EQ(+reinterpret_cast<const Section*>(columns.data())->listColumns[8], 40);
  // 1618: a colour without the default marker loses the words at 124, 128.
  for (const uint8_t marker : {uint8_t(0x00), kTrackDefaultColourMarker}) {
    std::vector<uint8_t> b(404 + 264, 0);
    WriteBE16(b.data(), 1);
    WriteBE16(b.data() + 404, 264);
    b[404 + 124] = 0x12;
    b[404 + 127] = marker;
    ASSERT_EQ(ConvertSectionFromFile(&b, 1618), noErr);
    // The header of this version already has its current 404 bytes, so the first track still
    // starts at 404 after the conversion and the same index finds the same byte.
    EXPECT_EQ(b[404 + 124], marker == kTrackDefaultColourMarker ? 0x12 : 0x00);
  }
}

TEST(SectionRecords, ConductorKeySignatureKeepsItsValue) {
  uint8_t list[30] = {};
  list[0] = 2;  // tempo
  StoreField<uint16_t>(list, 6, 1200);
  list[10] = 3;  // key: its value is a byte
  list[16] = 5;
  list[20] = 1;
  StoreField<uint16_t>(list, 28, 1152);
  // Records here are 10 bytes long, so 25 bytes hold two whole ones. The third one's value at 28
  // lies beyond the given size and must stay in memory order. Swapping the key signature as a
  // 16-bit value would move its 5 from byte 16 to byte 17.
  SwapConductorList(list, 25);  // only whole records: the third is left alone
  EXPECT_EQ(ReadBE16(list + 6), 1200);
  EXPECT_EQ(list[16], 5);
  EXPECT_EQ(LoadField<uint16_t>(list, 28), 1152);
}

TEST(SectionRecords, MeterPackedInByte49) {
  Section s = {};
  s.zoomStep = 0x3C;  // numerator 3, power nibble 12 → -4
  ConvertSectionMeter(&s);
  EXPECT_EQ(+s.zoomStep, 3);
  // The low nibble of 0x3C is 12, which as a signed four-bit number is 12 - 16 = -4. The cast
  // reads the exponent byte as signed before the comparison.
  EXPECT_EQ(int8_t(s.zoomExponent), -4);
  s.zoomStep = 0x42;
  ConvertSectionMeter(&s);  // byte 219 already set: nothing changes
  EXPECT_EQ(+s.zoomStep, 0x42);
}

// --- Loops and drum sets ---------------------------------------------------------

TEST(TrackRecordsOnDisk, LoopRecordsWidenAndConvert) {
  std::vector<uint8_t> old(12 + 2 * 32, 0);
  WriteBE32(old.data() + 8, 2);
  WriteBE32(old.data() + 12 + 4, 100);       // first entry's start
  WriteBE32(old.data() + 12 + 32 + 4, 900);  // second entry's start
  const Handle record = HandleOf(old);
  // Widening reads the count in file order, so it must run before SwapLoopRecord. The pointer is
  // fetched after it, because the handle's bytes may have moved when it grew.
  ASSERT_EQ(WidenLoopRecord(record), noErr);
  ASSERT_EQ(TbHandleSize(record), kLoopRecordHeaderSize + 2 * kLoopEntrySize);
  auto* p = static_cast<uint8_t*>(TbHandleDeref(record));
  SwapLoopRecord(p, TbHandleSize(record));
  const LoopRecordView view = ViewLoopRecord(record);
  EXPECT_EQ(view.count, 2);
  EXPECT_EQ(+view.entries[0].start, 100);
  EXPECT_EQ(+view.entries[1].start, 900);
  TbHandleDispose(record);
  // Eight bytes end just before the entry count at offset 8, so there is no count to read and the
  // record is refused.
  const Handle tiny = HandleOf(std::vector<uint8_t>(8, 0));
  EXPECT_EQ(WidenLoopRecord(tiny), kErrRecordBadSize);
  TbHandleDispose(tiny);
}

TEST(TrackRecordsOnDisk, DrumSetWordStoredInMemoryOrderByOldFiles) {
  struct Case {
    uint16_t version;
    uint8_t stored[2];
    uint16_t read;
  };
  // Read in little-endian order, 64 00 is 100 and stays, while 00 64 is 25600, above 256, and is
  // reversed to 100. From 1700 on the bytes are taken as big-endian without looking at the value.
  const Case cases[] = {
      {1600, {0x64, 0x00}, 100},    // stored in memory order, at most 256: kept
      {1600, {0x00, 0x64}, 100},    // above 256 as stored: reversed
      {1700, {0x00, 0x64}, 100},    // big-endian like every other field
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> drums(64, 0);
    drums[46] = c.stored[0];
    drums[47] = c.stored[1];
    SwapDrumSetFields(drums.data(), int32_t(drums.size()), c.version, false);
    EXPECT_EQ(LoadField<uint16_t>(drums.data(), 46), c.read) << c.version;
  }
}

TEST(TrackRecordsOnDisk, DrumSetsOfOlderVersionsGrow) {
  std::vector<uint8_t> old(1600, 0);
  // Each row carries its own number in its first byte, so a row copied to the wrong place shows.
  // The rows grow from 8 to 16 bytes, which adds 128 * 8 = 1024 and moves row 127 from 1580 to
  // 2596.
  for (int32_t row = 0; row < 128; ++row) old[size_t(564 + row * 8)] = uint8_t(row);
  Handle drums = HandleOf(old);
  ASSERT_EQ(WidenDrumSet(drums, 1847), noErr);
  ASSERT_EQ(TbHandleSize(drums), 1600 + 1024);
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(drums));
  for (int32_t row = 0; row < 128; ++row) EXPECT_EQ(p[564 + row * 16], row) << row;
  TbHandleDispose(drums);

  // This version has no row table, so 128 rows of 16 bytes, 2048 in all, are added. Byte 564 held
  // the filler 1 and must read 0, which shows that the table goes in at 564 and not at the old
  // end.
  drums = HandleOf(std::vector<uint8_t>(600, 1));
  ASSERT_EQ(WidenDrumSet(drums, 1700), noErr);
  EXPECT_EQ(TbHandleSize(drums), 600 + 2048);
  EXPECT_EQ(static_cast<const uint8_t*>(TbHandleDeref(drums))[564], 0);
  TbHandleDispose(drums);

  // A hundred bytes end before offset 564, where the rows begin, so the set is refused and keeps
  // its size.
  drums = HandleOf(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(WidenDrumSet(drums, 1847), kErrRecordBadSize);
  EXPECT_EQ(TbHandleSize(drums), 100);
  TbHandleDispose(drums);
}

// --- Audio channel data -------------------------------------------------------------

TEST(AudioRecordsOnDisk, OldAudioChannelDataWidens) {
  std::vector<uint8_t> old(68, 0);
  for (int32_t i = 0; i < 12; ++i) old[size_t(4 + i)] = uint8_t(0xA0 + i);
  WriteBE32(old.data() + 16, 0x00AC4400);  // 44100 as 16.16 for kind 1
  StoreField<uint32_t>(old.data(), 48, 0x77);  // the old region table word
  const Handle data = HandleOf(old);
  ASSERT_EQ(WidenAudioChannelData(data, kAudioRecordKindTrack), noErr);
  ASSERT_EQ(TbHandleSize(data), kAudioDataSize);
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(data));
  EXPECT_EQ(p[70], 0xA0);
  EXPECT_EQ(p[81], 0xAB);
  // Widening moves the bytes and leaves their order alone: the word from offset 16 still reads as
  // big-endian at 82. The region table word at 48 moves as well, and its old place is cleared.
  EXPECT_EQ(ReadBE32(p + 82), 0x00AC4400u);
  EXPECT_EQ(LoadField<uint32_t>(p, kAudioDataRegions), 0x77u);
  EXPECT_EQ(LoadField<uint32_t>(p, 48), 0u);
  TbHandleDispose(data);

  const Handle odd = HandleOf(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(WidenAudioChannelData(odd, kAudioRecordKindTrack), -208);
  TbHandleDispose(odd);
}

TEST(AudioRecordsOnDisk, RegionsWidenAndConvert) {
  std::vector<uint8_t> old(2 * 64, 0);
  WriteBE32(old.data() + 8, 0x1234);   // moves to 64, then to 132
  WriteBE32(old.data() + 36, 0x5678);  // moves to 136
  const Handle regions = HandleOf(old);
  ASSERT_EQ(WidenAudioRegions(regions, 1500), noErr);
  ASSERT_EQ(TbHandleSize(regions), 2 * kRegionSize);
  auto* p = static_cast<uint8_t*>(TbHandleDeref(regions));
  EXPECT_EQ(ReadBE32(p + 64), 0x1234u);
  EXPECT_EQ(ReadBE32(p + 132), 0x1234u);
  EXPECT_EQ(ReadBE32(p + 136), 0x5678u);
  EXPECT_EQ(LoadField<uint32_t>(p, 36), 0u);
  // The size covers one region, so the second one stays in file order. In the first, the word at
  // 64 becomes a memory-order integer and 68 holds the same number, 4660, as a float.
  SwapAudioRegions(p, kRegionSize);
  EXPECT_EQ(LoadField<int32_t>(p, 64), 0x1234);
  EXPECT_EQ(LoadField<float>(p, 68), float(0x1234));
  TbHandleDispose(regions);
  const Handle partial = HandleOf(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(WidenAudioRegions(partial, 1700), kErrRecordBadSize);
  TbHandleDispose(partial);
}

TEST(AudioRecordsOnDisk, AutomationListsTrimAndConvert) {
  std::vector<uint8_t> list(4 * 16, 0);
  StoreField<uint32_t>(list.data(), 0, 10);
  list[12] = 1;
  StoreField<uint32_t>(list.data(), 16, 20);
  list[16 + 12] = 3;  // an effect parameter: one 32-bit id at 8
  // The id must be swapped as one 32-bit value. Swapped as two 16-bit halves it would read as
  // 0x03040102.
  StoreField<uint32_t>(list.data(), 16 + 8, 0x01020304);
  std::vector<uint8_t> converted = list;
  SwapAutomationList(converted.data(), int32_t(converted.size()));
  EXPECT_EQ(ReadBE32(converted.data() + 16 + 8), 0x01020304u);
  const Handle h = HandleOf(list);
  // The records have kinds 1, 3, 0 and 0. Trimming drops one of the last two, leaving 48 bytes,
  // and the word at the start of the record that stays, at 32, becomes 0xFFFFFFFF.
  ASSERT_EQ(TrimAutomationList(h), noErr);  // two kind-0 records: one stays
  ASSERT_EQ(TbHandleSize(h), 3 * 16);
  EXPECT_EQ(LoadField<uint32_t>(TbHandleDeref(h), 32), 0xFFFFFFFFu);
  TbHandleDispose(h);
  const Handle partial = HandleOf(std::vector<uint8_t>(20, 0));
  EXPECT_EQ(TrimAutomationList(partial), kErrRecordBadSize);
  TbHandleDispose(partial);
}

// --- Outputs, ports, stored SysEx ----------------------------------------------------

TEST(OutputRecordsOnDisk, OutputChannelFieldsAndBankWord) {
  OutputChannel o = {};
  o.volume = 100;
  o.bankWord = 0x1234;
  o.gain = 0x00010000;
  o.sends[7].value = 0x0102;
  SwapOutputChannel(&o);
  const auto* b = reinterpret_cast<const uint8_t*>(&o);
  EXPECT_EQ(ReadBE16(b + 82), 100);
  EXPECT_EQ(ReadBE32(b + 168), 0x00010000u);
  EXPECT_EQ(ReadBE16(b + 156), 0x0102);
  // The bank word is not swapped like its neighbours but cleared, so its memory value does not
  // reach the stored form.
  EXPECT_EQ(+o.bankWord, 0);
}

TEST(OutputRecordsOnDisk, StoredSysexBounds) {
  std::vector<uint8_t> r(44, 0);
  WriteBE32(r.data() + 6, 44);
  WriteBE32(r.data() + 10, 6);
  WriteBE32(r.data() + 36, 44);
  EXPECT_EQ(SwapStoredSysex(r.data(), int32_t(r.size()), false), noErr);
  EXPECT_EQ(LoadField<uint32_t>(r.data(), 36), 44u);
  std::vector<uint8_t> longer(44, 0);
  WriteBE32(longer.data() + 10, 100);  // its message runs past the record
  const std::vector<uint8_t> before = longer;
  EXPECT_EQ(SwapStoredSysex(longer.data(), int32_t(longer.size()), false), kErrRecordBadSize);
  EXPECT_EQ(longer, before);
  // The record r is already in memory order here, but that does not matter: 20 bytes end before
  // the word at 36, so the size alone is enough to refuse it.
  EXPECT_EQ(SwapStoredSysex(r.data(), 20, false), kErrRecordBadSize);
}

TEST(OutputRecordsOnDisk, PortTableRecords) {
  std::vector<uint8_t> table(64 + 10, 0);
  StoreField<uint16_t>(table.data(), 0, 0x1234);
  StoreField<uint32_t>(table.data(), 42, 0xAABBCCDD);
  table[64] = 0x55;  // a partial record is left alone
  SwapMidiPortTable(table.data(), int32_t(table.size()));
  EXPECT_EQ(ReadBE16(table.data()), 0x1234);
  EXPECT_EQ(ReadBE32(table.data() + 42), 0xAABBCCDDu);
  EXPECT_EQ(table[64], 0x55);
}

// --- Carried blocks ----------------------------------------------------------------

TEST(CarriedBlocks, ArpeggiatorMaskAgainstTheBlock) {
  // Builds a block from records that each begin with a big-endian version, followed by `extra`
  // zero bytes for the remote list. The mask at 18 and the list's size at 20 go into the first
  // record, and the length test keeps both writes inside the block.
  auto block = [](std::vector<std::pair<uint16_t, int32_t>> records, uint8_t mask, uint32_t remote, int32_t extra) {
    std::vector<uint8_t> b;
    for (auto [version, size] : records) {
      std::vector<uint8_t> r(size_t(size), 0);
      WriteBE16(r.data(), version);
      b.insert(b.end(), r.begin(), r.end());
    }
    b.resize(b.size() + size_t(extra), 0);
    if (b.size() > 24) {
      b[18] = mask;
      WriteBE32(b.data() + 20, remote);
    }
    return HandleOf(b);
  };
  struct Case {
    const char* what;
    Handle h;
    OSErr result;
  };
  // Mask 3 asks for two records. In the version 9 case the list needs 100 bytes after the 8738 and
  // finds them; with 101 it runs one byte past the end. The handles are created with this table
  // and disposed of in the loop, so an entry can be used once.
  const Case cases[] = {
      {"one record of version 12", block({{12, 34900}}, 1, 0, 0), noErr},
      {"mask 0 counts as 1", block({{12, 34900}}, 0, 0, 0), noErr},
      {"versions 2 and 8", block({{2, 1278}, {8, 8478}}, 3, 0, 0), noErr},
      {"version 9 with its remote list", block({{9, 8738}}, 1, 100, 100), noErr},
      {"remote list past the block", block({{9, 8738}}, 1, 101, 100), kErrRecordBadSize},
      {"second record missing", block({{12, 34900}}, 3, 0, 0), kErrRecordBadSize},
      {"version 1 steps by the previous size", block({{2, 1278}, {1, 1278}}, 3, 0, 0), noErr},
      {"first record short", block({{12, 1000}}, 1, 0, 0), kErrRecordBadSize},
  };
  for (const Case& c : cases) {
    // gFileError is a global shared with other tests, so it is cleared before each case and again
    // after the last one, and no status is carried over.
    gFileError = noErr;
    EXPECT_EQ(CheckArpeggiatorBlock(c.h), c.result) << c.what;
    TbHandleDispose(c.h);
  }
  gFileError = noErr;
}

}  // namespace
