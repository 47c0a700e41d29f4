// The field lists that convert stored records between memory and file
// order: each covers its record's declaration byte for byte, and converting
// a record reverses every big-endian number exactly once, clears the zero
// fields and leaves every other byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "docs/section_records.h"
#include "docs/track_record_swap.h"
#include "docs/track_records_disk.h"
#include "model/conductor_event.h"
#include "model/loops.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/record_fields.h"

namespace {

struct LayoutCase {
  const char* record;
  const RecordLayout* layout;
  size_t declaredSize;
};

std::vector<LayoutCase> Layouts() {
  return {
      {"Section", &kSectionHeaderLayout, sizeof(Section)},
      {"Track", &kTrackLayout, sizeof(Track)},
      {"NoteEvent", kEventLayouts[kEventKindNote >> 4], sizeof(NoteEvent)},
      {"ShortEvent", kEventLayouts[kEventKindController >> 4], sizeof(ShortEvent)},
      {"EventTemplate", kEventLayouts[1], sizeof(EventTemplate)},
      {"SubsectionEvent", kEventLayouts[kEventKindSubsection >> 4], sizeof(SubsectionEvent)},
      {"SysexMessageHead", kEventLayouts[kEventKindSysex >> 4], sizeof(SysexMessageHead)},
      {"SysexEventTail", &kSysexTailLayout, sizeof(SysexEventTail)},
      {"ConductorEvent", &kConductorEventLayout, sizeof(ConductorEvent)},
      {"KeySignatureEvent", &kKeySignatureEventLayout, sizeof(KeySignatureEvent)},
      {"Marker", &kMarkerLayout, sizeof(Marker)},
      {"ShortMarker", &kShortMarkerLayout, sizeof(ShortMarker)},
      {"LoopRecordHeader", &kLoopRecordHeaderLayout, sizeof(LoopRecordHeader)},
      {"LoopEntry", &kLoopEntryLayout, sizeof(LoopEntry)},
  };
}

// One value of a field: an element of an array, or the field itself.
struct Element {
  int32_t offset;
  int32_t width;
  FileOrder order;
};

std::vector<Element> ElementsOf(const RecordLayout& layout) {
  std::vector<Element> elements;
  for (int32_t i = 0; i < layout.fieldCount; ++i) {
    const RecordField& f = layout.fields[i];
    for (int32_t e = 0; e < f.count; ++e) elements.push_back({f.offset + e * f.stride, f.width, f.order});
  }
  std::sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) { return a.offset < b.offset; });
  return elements;
}

bool IsNumber(FileOrder order) { return order == FileOrder::kBigEndian || order == FileOrder::kSizeWord; }

// Bytes that differ from their neighbours up to eight places away, so a
// reversed number never reads the same as the original.
std::vector<uint8_t> DistinctBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 37 + 11);
  return bytes;
}

// What converting the record at `bytes` must give: numbers reversed (the
// size word too when the walk converts it), zero fields cleared, every
// other byte unchanged.
void ApplyExpected(uint8_t* bytes, const RecordLayout& layout, bool sizeWord) {
  for (const Element& e : ElementsOf(layout)) {
    uint8_t* at = bytes + e.offset;
    if (e.order == FileOrder::kBigEndian || (sizeWord && e.order == FileOrder::kSizeWord)) {
      std::reverse(at, at + e.width);
    } else if (e.order == FileOrder::kZero) {
      std::fill(at, at + e.width, 0);
    }
  }
}

TEST(RecordLayouts, EachListCoversItsDeclarationByteForByte) {
  for (const LayoutCase& c : Layouts()) {
    ASSERT_NE(c.layout, nullptr) << c.record;
    EXPECT_EQ(size_t(c.layout->size), c.declaredSize) << c.record;
    int32_t next = 0;
    for (const Element& e : ElementsOf(*c.layout)) {
      EXPECT_EQ(e.offset, next) << c.record << ": a gap or an overlap at " << e.offset;
      next = std::max(next, e.offset + e.width);
      if (e.width == 1) {
        EXPECT_FALSE(IsNumber(e.order)) << c.record << " at " << e.offset << ": a byte has no order";
      } else {
        EXPECT_NE(e.order, FileOrder::kBytes) << c.record << " at " << e.offset << ": a number without an order";
      }
      if (IsNumber(e.order)) {
        EXPECT_TRUE(e.width == 2 || e.width == 4 || e.width == 8) << c.record << " at " << e.offset;
      }
    }
    EXPECT_EQ(size_t(next), c.declaredSize) << c.record;
  }
}

TEST(RecordLayouts, ConvertingReversesEachNumberOnceAndTwiceRestores) {
  for (const LayoutCase& c : Layouts()) {
    const std::vector<uint8_t> original = DistinctBytes(c.declaredSize);
    std::vector<uint8_t> expected = original;
    ApplyExpected(expected.data(), *c.layout, false);
    std::vector<uint8_t> record = original;
    SwapRecordFields(record.data(), *c.layout);
    EXPECT_EQ(record, expected) << c.record;

    SwapRecordFields(record.data(), *c.layout);
    expected = original;
    for (const Element& e : ElementsOf(*c.layout)) {
      if (e.order == FileOrder::kZero) std::fill_n(expected.begin() + e.offset, e.width, 0);
    }
    EXPECT_EQ(record, expected) << c.record;
  }
}

// The numbers the document format holds big-endian, as runs of equal
// numbers: first offset, width, count.
struct NumberRun {
  int32_t first;
  int32_t width;
  int32_t count;
};

std::vector<std::pair<int32_t, int32_t>> NumbersOf(const RecordLayout& layout) {
  std::vector<std::pair<int32_t, int32_t>> numbers;
  for (const Element& e : ElementsOf(layout)) {
    if (IsNumber(e.order)) numbers.emplace_back(e.offset, e.width);
  }
  return numbers;
}

std::vector<std::pair<int32_t, int32_t>> NumbersOf(std::initializer_list<NumberRun> runs) {
  std::vector<std::pair<int32_t, int32_t>> numbers;
  for (const NumberRun& run : runs) {
    for (int32_t i = 0; i < run.count; ++i) numbers.emplace_back(run.first + i * run.width, run.width);
  }
  return numbers;
}

// A field given the wrong order would still convert consistently: these
// pin the numbers of the two largest records to the file format.
TEST(RecordLayouts, SectionAndTrackNumbersAreTheDocumentsOwn) {
  EXPECT_EQ(NumbersOf(kSectionHeaderLayout),
            NumbersOf({{0, 2, 2},   {8, 4, 1},   {12, 2, 2},  {26, 4, 1},  {30, 2, 1},  {34, 4, 1},  {38, 2, 1},
                       {44, 2, 1},  {50, 4, 1},  {60, 2, 1},  {100, 2, 8}, {132, 4, 1}, {136, 2, 3}, {142, 4, 2},
                       {152, 2, 19}, {190, 4, 1}, {198, 4, 3}, {220, 4, 24}, {324, 4, 1}, {330, 2, 1},
                       {334, 2, 1}}));
  EXPECT_EQ(NumbersOf(kTrackLayout), NumbersOf({{0, 2, 1},
                                                {14, 2, 1},
                                                {22, 4, 1},
                                                {60, 4, 1},
                                                {68, 2, 1},
                                                {82, 2, 9},
                                                {104, 2, 1},
                                                {108, 2, 2},
                                                {122, 2, 1},
                                                {144, 4, 1},
                                                {148, 2, 2}}));
}

// The size words of packed tracks are converted by the walk, the other
// fields by the track's list, as the writer does it: together every number
// of a section block is reversed once, and the subsection references stay
// as they are.
TEST(RecordLayouts, SectionBlockConvertsEachTrackNumberOnce) {
  const int32_t sizes[] = {kTrackRecordSize + kSubsectionRefSize, kTrackRecordSize};
  const int32_t blockSize = kSectionHeaderSize + sizes[0] + sizes[1];
  std::vector<uint8_t> original = DistinctBytes(size_t(blockSize));
  int32_t at = kSectionHeaderSize;
  for (int32_t size : sizes) {
    StoreField<int16_t>(original.data(), size_t(at) + offsetof(Track, recordSize), int16_t(size));
    at += size;
  }
  std::vector<uint8_t> block = original;
  at = kSectionHeaderSize;
  for (int32_t size : sizes) {
    SwapTrackFields(block.data() + at);
    at += size;
  }
  ASSERT_EQ(SwapTrackSizeWords(block.data(), blockSize, kSectionHeaderSize, 2, true), noErr);
  SwapSectionHeader(block.data());

  std::vector<uint8_t> expected = original;
  ApplyExpected(expected.data(), kSectionHeaderLayout, false);
  at = kSectionHeaderSize;
  for (int32_t size : sizes) {
    ApplyExpected(expected.data() + at, kTrackLayout, true);
    at += size;
  }
  EXPECT_EQ(block, expected);
}

// A list with a record of every kind: each is converted by the list of its
// kind, a SysEx record's tail where its message length puts it.
TEST(RecordLayouts, EventListConvertsEachKindByItsList) {
  constexpr uint32_t kMessageLength = 5;
  const int32_t sysexTail = int32_t(sizeof(SysexMessageHead)) + int32_t((kMessageLength + 1) & ~1u);
  std::vector<uint8_t> list;
  std::vector<int32_t> starts;
  for (uint8_t kind = 1; kind < 16; ++kind) {
    const bool sysex = kind == kEventKindSysex >> 4;
    const int32_t size = sysex ? sysexTail + kSysexTailSize : kEventSizeTable[kind];
    starts.push_back(int32_t(list.size()));
    std::vector<uint8_t> record = DistinctBytes(size_t(size));
    record[offsetof(TrackEvent, status)] = uint8_t(kind << 4);
    if (sysex) {
      StoreField<int32_t>(record.data(), offsetof(SysexMessageHead, totalSize), size);
      StoreField<uint32_t>(record.data(), offsetof(SysexMessageHead, messageLength), kMessageLength);
      StoreField<int32_t>(record.data(), size_t(sysexTail) + offsetof(SysexEventTail, totalSize), size);
    }
    ASSERT_NE(LoadField<int32_t>(record.data(), offsetof(TrackEvent, time)), 0);
    list.insert(list.end(), record.begin(), record.end());
  }
  list.resize(list.size() + kEventEndRecordSize, 0);
  const std::vector<uint8_t> original = list;
  std::vector<uint8_t> expected = list;
  for (uint8_t kind = 1; kind < 16; ++kind) {
    uint8_t* record = expected.data() + starts[size_t(kind - 1)];
    ApplyExpected(record, *kEventLayouts[kind], false);
    if (kind == kEventKindSysex >> 4) ApplyExpected(record + sysexTail, kSysexTailLayout, false);
  }

  ASSERT_EQ(SwapEventList(list.data(), int32_t(list.size()), kToFile, 0), noErr);
  EXPECT_EQ(list, expected);
  ASSERT_EQ(SwapEventList(list.data(), int32_t(list.size()), kFromFile, 0), noErr);
  EXPECT_EQ(list, original);
}

// File-order records: a note, a controller, then the record under test.
std::vector<uint8_t> FileOrderList(const std::vector<uint8_t>& last) {
  std::vector<uint8_t> list;
  const NoteEvent note = {int32_t(Swap32(10)), 0, 0x90, 60, 100, 64, 0, 0, kEventLongMarker, Swap16(48)};
  const ShortEvent controller = {int32_t(Swap32(20)), 0, 0xB0, 7, 100};
  list.insert(list.end(), reinterpret_cast<const uint8_t*>(&note), reinterpret_cast<const uint8_t*>(&note + 1));
  list.insert(list.end(), reinterpret_cast<const uint8_t*>(&controller),
              reinterpret_cast<const uint8_t*>(&controller + 1));
  list.insert(list.end(), last.begin(), last.end());
  return list;
}

// A refused list is left byte for byte as it came, though the records before
// the damage were converted on the way.
TEST(RecordLayouts, DamagedEventListIsLeftAsItCame) {
  // A SysEx record whose size leaves no room for its tail after the message.
  std::vector<uint8_t> smallSysex(size_t(sizeof(SysexMessageHead) + 4), 0);
  smallSysex[3] = 30;
  smallSysex[offsetof(TrackEvent, status)] = kEventKindSysex;
  smallSysex[offsetof(SysexMessageHead, totalSize) + 3] = uint8_t(smallSysex.size());
  smallSysex[offsetof(SysexMessageHead, messageLength) + 3] = 2;
  struct Case {
    const char* name;
    std::vector<uint8_t> last;
    OSErr status;
  };
  const Case cases[] = {
      {"record past the end", {0, 0, 0, 30, 0, 0x90, 60}, kErrRecordTooShort},
      {"kind 0", {0, 0, 0, 30, 0, 0x00, 1, 2}, kErrRecordBadSize},
      {"SysEx too small for its message", smallSysex, kErrRecordBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> original = FileOrderList(c.last);
    std::vector<uint8_t> list = original;
    int32_t endOffset = -1;
    EXPECT_EQ(ConvertEventListFromFile(list.data(), int32_t(list.size()), 0, &endOffset), c.status);
    EXPECT_EQ(list, original);
    list = original;
    EXPECT_EQ(SwapEventList(list.data(), int32_t(list.size()), kFromFile, 0), c.status);
    EXPECT_EQ(list, original);
  }
}

TEST(RecordLayouts, ReadingAListFindsItsEndRecord) {
  const std::vector<uint8_t> closed = FileOrderList(std::vector<uint8_t>(kEventEndRecordSize, 0));
  struct Case {
    const char* name;
    std::vector<uint8_t> list;
    int32_t endOffset;
  };
  const Case cases[] = {
      {"closed", closed, kLongEventSize + kShortEventSize},
      {"open", FileOrderList({}), kLongEventSize + kShortEventSize},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> list = c.list;
    int32_t endOffset = -1;
    ASSERT_EQ(ConvertEventListFromFile(list.data(), int32_t(list.size()), 0, &endOffset), noErr);
    EXPECT_EQ(endOffset, c.endOffset);
    if (list.size() >= size_t(kLongEventSize)) {
      EXPECT_EQ(LoadField<uint16_t>(list.data(), offsetof(NoteEvent, duration)), 48);
    }
  }
}

TEST(RecordLayouts, EventListsFollowTheSizeTable) {
  EXPECT_EQ(kEventLayouts[0], nullptr);
  for (uint8_t kind = 1; kind < 16; ++kind) {
    if (kind == kEventKindSysex >> 4) continue;
    ASSERT_NE(kEventLayouts[kind], nullptr) << int(kind);
    EXPECT_EQ(kEventLayouts[kind]->size, kEventSizeTable[kind]) << int(kind);
  }
}

}  // namespace
