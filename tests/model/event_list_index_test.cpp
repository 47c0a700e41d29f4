// The index that inserts use to find their place: long runs of random
// inserts, deletes, moves of the block and edits made behind its back give
// the same list as a plain model of sorted records.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "tests/model/section_fixture.h"

namespace {

struct Record {
  int32_t time;
  std::vector<uint8_t> bytes;
};

class EventListIndexTest : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(1);
    list_ = AttachList({});
  }

  // A new record goes after every record already at its time.
  void ModelInsert(std::vector<uint8_t> bytes) {
    int32_t time;
    std::memcpy(&time, bytes.data(), sizeof time);
    auto at = std::upper_bound(model_.begin(), model_.end(), time,
                               [](int32_t t, const Record& r) { return t < r.time; });
    model_.insert(at, Record{time, std::move(bytes)});
  }

  std::vector<std::pair<int32_t, int32_t>> ModelListing() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Record& r : model_) out.emplace_back(r.time, r.bytes[6]);
    return out;
  }

  // Offsets of the list's records, by the ordinary walk.
  std::vector<int32_t> Offsets() const {
    std::vector<int32_t> out;
    const EventBlock block = EventBlockOf(list_);
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    while (EventHeadInBlock(e, block.end) && e->time != 0) {
      out.push_back(int32_t(reinterpret_cast<uint8_t*>(e) - block.start));
      e = EventAfter(e, CheckedEventLength(e, block.end));
    }
    return out;
  }

  void InsertShort(int32_t tick, uint8_t label) {
    ASSERT_EQ(InsertShortEvent(tick, 0xB0, 0, label, 0), noErr);
    ModelInsert(Short(tick, label));
  }

  void InsertNote(int32_t tick, uint8_t label) {
    gEventTemplate = {};
    gEventTemplate.time = tick;
    gEventTemplate.status = 0x90;
    gEventTemplate.data[0] = label;
    ASSERT_EQ(InsertTemplateEventAt(tick), noErr);
    const auto* inserted = reinterpret_cast<const uint8_t*>(&gEventTemplate);
    ModelInsert({inserted, inserted + kLongEventSize});
  }

  void InsertGrown(int32_t tick, uint8_t label) {
    const auto record = Short(tick, label, 0xE0);
    ASSERT_EQ(GrowTrackEvents(kShortEventSize), noErr);
    ASSERT_EQ(InsertEventBytes(tick, record.data(), kShortEventSize), noErr);
    ModelInsert(record);
  }

  void DeleteAt(size_t k) {
    gCurrentEvent = reinterpret_cast<TrackEvent*>(EventBlockOf(list_).start + Offsets()[k]);
    DeleteCurrentEvent();
    model_.erase(model_.begin() + std::ptrdiff_t(k));
  }

  // Grows the block past its capacity, so that it moves, and takes it back
  // to its size; counts the moves.
  void MoveBlock() {
    const int32_t size = TbHandleSize(list_);
    const void* before = TbHandleDeref(list_);
    TbHandleResize(list_, size + (1 << 20));
    TbHandleResize(list_, size);
    ASSERT_EQ(TbMemoryLastError(), noErr);
    if (TbHandleDeref(list_) != before) ++moves_;
  }

  // What an undo does behind the index's back: record k takes another time
  // and the list is written again whole, at the same size.
  void RetimeBehindTheIndex(size_t k, int32_t tick) {
    std::vector<uint8_t> bytes = model_[k].bytes;
    std::memcpy(bytes.data(), &tick, sizeof tick);
    model_.erase(model_.begin() + std::ptrdiff_t(k));
    ModelInsert(bytes);
    uint8_t* out = EventBlockOf(list_).start;
    for (const Record& r : model_) {
      std::memcpy(out, r.bytes.data(), r.bytes.size());
      out += r.bytes.size();
    }
  }

  Handle list_ = 0;
  std::vector<Record> model_;
  int32_t moves_ = 0;
};

TEST_F(EventListIndexTest, RandomEditsMatchTheModel) {
  std::mt19937 random(20261212);
  auto tick = [&] { return int32_t(1 + random() % 700); };
  for (int32_t step = 0; step < 4000; ++step) {
    const auto label = uint8_t(step);
    const uint32_t op = random() % 100;
    if (op < 45 || model_.size() < 200) {
      InsertShort(tick(), label);
    } else if (op < 60) {
      InsertNote(tick(), label);
    } else if (op < 70) {
      InsertGrown(tick(), label);
    } else if (op < 90) {
      DeleteAt(random() % model_.size());
    } else if (op < 94) {
      MoveBlock();
    } else if (op < 98) {
      RetimeBehindTheIndex(random() % model_.size(), tick());
    } else {
      ASSERT_EQ(SortTrackEvents(list_), noErr);
    }
    if (HasFatalFailure()) return;
    ASSERT_EQ(ListOf(list_), ModelListing()) << "step " << step << ", operation " << op;
  }
  const EventBlock block = EventBlockOf(list_);
  int32_t endOffset = 0;
  EXPECT_EQ(CheckEventList(block.start, block.end, &endOffset), noErr);
  EXPECT_GT(moves_, 0);
}

// Inserts into a list that was unsorted when first seen keep the answer of
// the plain walk: the first record past the tick.
TEST_F(EventListIndexTest, UnsortedListIsWalkedWhole) {
  std::vector<std::vector<uint8_t>> records;
  for (int32_t i = 0; i < 300; ++i) records.push_back(Short(i == 1 ? 1000 : 2 * i + 1, uint8_t(i)));
  DisposeList(list_);
  list_ = AttachList(records);
  ASSERT_EQ(InsertShortEvent(500, 0xB0, 0, 'N', 0), noErr);
  EXPECT_EQ(gInsertedEventOffset, kShortEventSize);
}

}  // namespace
