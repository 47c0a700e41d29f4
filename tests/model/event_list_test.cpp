// Event lists: stable sorting, time-ordered inserts, stepping back over
// records, and damaged lists stopping every walk with a status.
#include <gtest/gtest.h>

#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "tests/model/section_fixture.h"

namespace {

using Listing = std::vector<std::pair<int32_t, int32_t>>;

class EventListTest : public SectionFixture {
 protected:
  // The inserts work on the current track, so each test needs a section with a track before it
  // attaches a list.
  void SetUp() override { MakeSection(1); }
};

TEST_F(EventListTest, SortIsStableByTime) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> records;
    Listing expected;
  };
  // Records with equal times keep their order, so X stays before Z and W before Y. A listing pairs
  // the time with a label: the data byte of a short event, the pitch of a note, and 0xFF for a
  // SysEx record.
  const Case cases[] = {
      {"W5 X3 Y5 Z3 gives X Z W Y",
       {Short(5, 'W'), Short(3, 'X'), Short(5, 'Y'), Short(3, 'Z')},
       {{3, 'X'}, {3, 'Z'}, {5, 'W'}, {5, 'Y'}}},
      {"already sorted is unchanged",
       {Short(1, 'a'), Short(1, 'b'), Short(2, 'c')},
       {{1, 'a'}, {1, 'b'}, {2, 'c'}}},
      {"mixed sizes move whole",
       {Note(9, 60, 10), Sysex(4, 30), Short(4, 'S'), Note(1, 62, 0)},
       {{1, 62}, {4, 0xFF}, {4, 'S'}, {9, 60}}},
      {"reverse order", {Short(3, 'c'), Short(2, 'b'), Short(1, 'a')}, {{1, 'a'}, {2, 'b'}, {3, 'c'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle h = AttachList(c.records);
    // Sorting only rearranges whole records, so the block's size must not change and the list must
    // still pass its check with the end record in place.
    const int32_t size = TbHandleSize(h);
    EXPECT_EQ(SortTrackEvents(h), noErr);
    EXPECT_EQ(ListOf(h), c.expected);
    EXPECT_EQ(TbHandleSize(h), size);
    EXPECT_EQ(CheckEventList(EventBlockOf(h).start, EventBlockOf(h).end, nullptr), noErr);
    DisposeList(h);
  }
}

// An empty list still holds its end record. With no event to measure, the end tick is the value
// the caller passed in, here 17.
TEST_F(EventListTest, EmptyListIsLeftAlone) {
  const Handle h = AttachList({});
  EXPECT_EQ(SortTrackEvents(h), noErr);
  EXPECT_EQ(BlockBytes(h), End());
  EXPECT_EQ(GetEventsEndTick(h, 17), 17);
}

TEST_F(EventListTest, InsertGoesAfterEventsAtTheSameTick) {
  const Handle h = AttachList({Short(3, 'a'), Short(5, 'b'), Short(5, 'c'), Short(7, 'd')});
  ASSERT_EQ(InsertShortEvent(5, 0xB0, 0, 'N', 0), noErr);
  EXPECT_EQ(ListOf(h), (Listing{{3, 'a'}, {5, 'b'}, {5, 'c'}, {5, 'N'}, {7, 'd'}}));
  // The new record follows those at 3, 5 and 5, so it starts three short records into the list.
  EXPECT_EQ(gInsertedEventOffset, 3 * kShortEventSize);
  // The track keeps its own byte count beside the handle, and each insert has to keep the two
  // equal.
  EXPECT_EQ(int32_t{gCurrentTrack->eventBytes}, TbHandleSize(h));

  gEventTemplate = {};
  gEventTemplate.time = 7;
  // The template carries working marks along with the selection to show that an insert drops the
  // former and keeps the latter.
  gEventTemplate.flags = kEventWorkMarks | kEventSelected;
  gEventTemplate.status = 0x90;
  gEventTemplate.data[0] = 'T';
  ASSERT_EQ(InsertTemplateEventAt(7), noErr);
  EXPECT_EQ(ListOf(gCurrentTrack->eventList).back(), (std::pair<int32_t, int32_t>{7, 'T'}));
  // The insert enlarges the block and may move it, so the address is worked out again from the
  // track's list and the offset, not from an older pointer.
  const auto* inserted = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList)) + gInsertedEventOffset;
  EXPECT_EQ(inserted[4], kEventSelected) << "working marks are cleared";
  EXPECT_EQ(inserted[11], kEventLongMarker);

  // The grow-then-insert pair used by recording and the edit commands.
  ASSERT_EQ(GrowTrackEvents(kShortEventSize), noErr);
  const auto record = Short(1, 'f');
  ASSERT_EQ(InsertEventBytes(1, record.data(), kShortEventSize), noErr);
  EXPECT_EQ(ListOf(gCurrentTrack->eventList).front(), (std::pair<int32_t, int32_t>{1, 'f'}));
  EXPECT_EQ(gInsertedEventOffset, 0);
}

TEST_F(EventListTest, PreviousEventStartStepsBackOverEveryKind) {
  const Handle h = AttachList({Short(1, 'a'), Sysex(2, 30), Note(3, 60, 4), Short(4, 'b', 0xE0)});
  uint8_t* start = EventBlockOf(h).start;
  // The four records take 8, 30, 14 and 8 bytes, so this points just past the last one, at the end
  // record. Each start found then serves as the end for the next step back.
  uint8_t* after = start + 8 + 30 + 14 + 8;
  const int32_t expectedStarts[] = {8 + 30 + 14, 8 + 30, 8, 0};
  for (int32_t expected : expectedStarts) {
    TrackEvent* e = PreviousEventStart(start, after);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(e) - start, expected);
    after = reinterpret_cast<uint8_t*>(e);
  }
  EXPECT_EQ(PreviousEventStart(start, after), nullptr) << "nothing before the list start";
  // A SysEx tail claiming more bytes than lie before it is refused.
  std::memcpy(start + 8 + 30 - kSysexTailSize, "\xff\x00\x00\x00", 4);
  // The tail now claims 255 bytes on a little-endian host, but only 38 lie before it. Following it
  // would lead to an address before the block.
  EXPECT_EQ(PreviousEventStart(start, start + 8 + 30), nullptr);
}

TEST_F(EventListTest, EndTicksOfNotesAndSubsections) {
  // The length is stored in two halves, the high word 1 and the low word 0, which makes 65536. The
  // subsection therefore ends at 20 + 65536 - 1 = 65555, far past both notes, though it is a
  // single record.
  SubsectionEvent sub = {20, 0, 0x50, 0, 0, 1, 0, kEventLongMarker, 0x0000};  // length 0x10000
  const auto* b = reinterpret_cast<const uint8_t*>(&sub);
  const Handle h = AttachList({Note(5, 60, 0), Note(6, 61, 10), {b, b + sizeof sub}});
  EXPECT_EQ(GetEventsEndTick(h, 0), 20 + 0x10000 - 1);

  const Handle notes = AttachList({Note(5, 60, 0)});
  EXPECT_EQ(GetEventsEndTick(notes, 0), 5) << "a note of duration 0 ends at its own tick";
  gCurrentEvent = reinterpret_cast<TrackEvent*>(EventBlockOf(notes).start);
  EXPECT_EQ(GetCurrentEventEnd(), 6) << "and counts one tick";
  DisposeList(h);
}

// Damaged lists: every walker stops with a status and leaves the block as it
// was, instead of looping on a zero length or reading past the block.
TEST_F(EventListTest, DamagedListsStopEveryWalk) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> records;
    bool noEnd;
    int32_t whole;  // the records before the damage
  };
  // A record with length 0 would keep a walk on the same spot for ever. The two SysEx sizes break
  // a walk in other ways: 6 is too small to cover the record's own fixed parts, and 5000 leads far
  // past the block.
  auto zeroLength = Short(4, 'z');
  zeroLength[5] = 0x00;  // kind 0 with a non-zero time
  auto tinySysex = Sysex(4, 30);
  const int32_t tiny = 6;
  std::memcpy(tinySysex.data() + 6, &tiny, 4);
  auto longSysex = Sysex(4, 30);
  const int32_t huge = 5000;
  std::memcpy(longSysex.data() + 6, &huge, 4);
  const Case cases[] = {
      {"length 0 record", {Short(1, 'a'), zeroLength, Short(9, 'b')}, false, 1},
      {"SysEx size below its minimum", {Short(1, 'a'), tinySysex}, false, 1},
      {"SysEx size past the block", {Short(1, 'a'), longSysex}, false, 1},
      {"no end record", {Short(1, 'a'), Short(2, 'b')}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle h = AttachList(c.records, c.noEnd);
    const auto before = BlockBytes(h);
    const EventBlock block = EventBlockOf(h);
    EXPECT_EQ(CheckEventList(block.start, block.end, nullptr), kErrRecordBadSize);
    int32_t stepped = 0;
    // StepBlockEvent moves the position forward itself and returns null at the damage, so the loop
    // needs no other stop.
    for (uint8_t* at = block.start; StepBlockEvent(block, &at) != nullptr;) ++stepped;
    EXPECT_EQ(stepped, c.whole) << "a walk stops at the damage";
    // Tick 100 lies after all the records, so each search has to cross the damage. It must answer
    // with null and not with the place where it stopped, which a caller would take for a valid
    // position.
    EXPECT_EQ(FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, 100), nullptr);
    EXPECT_EQ(FindInsertPosition(reinterpret_cast<TrackEvent*>(block.start), block.end, 100), nullptr);
    EXPECT_EQ(SortTrackEvents(h), kErrRecordBadSize);
    EXPECT_EQ(InsertShortEvent(100, 0xB0, 0, 'n', 0), kErrRecordBadSize);
    // Growing does not walk the list, so it succeeds even here. The insert that follows is refused
    // and must give the added room back, or the block would differ from the bytes saved before.
    ASSERT_EQ(GrowTrackEvents(kShortEventSize), noErr);
    const auto record = Short(100, 'm');
    EXPECT_EQ(InsertEventBytes(100, record.data(), kShortEventSize), kErrRecordBadSize);
    EXPECT_EQ(BlockBytes(h), before) << "nothing is lost or moved";
    EXPECT_EQ(int32_t{gCurrentTrack->eventBytes}, TbHandleSize(h));
    DisposeList(h);
  }
}

}  // namespace
