// The event walk's range operations on a real track list: clearing a range
// with and without a shift and with notes counted by their start, removing
// by a predicate, appending and compacting; the expected lists come from
// the clearing rule applied to plain records in the test.
#include "commands/event_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"

namespace {

// A record as the test sees it: a note (duration > 0) or a controller.
struct Rec {
  int32_t time;
  uint8_t label;  // pitch or controller number
  // Zero makes Give write a short event, so a note in these tests has a duration of at least 1.
  int32_t duration = 0;
  uint8_t flags = 0;
};
// Flags are left out of the comparison: a lost or added hidden mark shows only through which
// records stay.
bool operator==(const Rec& a, const Rec& b) {
  return a.time == b.time && a.label == b.label && a.duration == b.duration;
}
std::ostream& operator<<(std::ostream& out, const Rec& r) {
  return out << r.time << "/" << int(r.label) << "/" << r.duration;
}

constexpr uint8_t kHiddenMark = 0x04;

// Give builds a list from plain records, a test runs one walk operation on it, and Read decodes
// what is left. The operations take their range, options and filters from globals, so each test
// sets those before the call.
class EventWalk : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(1);
    gCurrentSection->sectionLength = 10000;
  }
  void TearDown() override {
    // These globals outlive the test, so the filters, options, pitch range and selection are put
    // back before the section goes.
    InstallTrackFilters();
    gEditOptions = 0;
    gNoteRangeLow = 0;
    gNoteRangeHigh = 127;
    gSelectionStartTick = gSelectionEndTick = 1;
    SectionFixture::TearDown();
  }

  // Records go in as given, without sorting, so the caller lists them by time.
  void Give(const std::vector<Rec>& recs) {
    std::vector<std::vector<uint8_t>> records;
    for (const Rec& r : recs) {
      records.push_back(r.duration > 0 ? Note(r.time, r.label, uint16_t(r.duration)) : Short(r.time, r.label));
      // Byte 4 holds the record's flags; it is overwritten for each record, with zero where the
      // Rec names none.
      records.back()[4] = r.flags;
    }
    AttachList(records);
  }
  // Checks the block before decoding it: the list must be well formed, end exactly behind its end
  // record and agree with the cached eventBytes. These are EXPECTs because ASSERT cannot be used
  // in a function that returns a value.
  static std::vector<Rec> Read() {
    std::vector<Rec> out;
    const Handle h = gCurrentTrack->eventList;
    const auto* p = static_cast<uint8_t*>(TbHandleDeref(h));
    const uint8_t* end = p + TbHandleSize(h);
    int32_t endOffset = 0;
    EXPECT_EQ(CheckEventList(p, end, &endOffset), noErr);
    EXPECT_EQ(endOffset + kEventEndRecordSize, TbHandleSize(h)) << "the block ends with its end record";
    const int32_t cachedBytes = gCurrentTrack->eventBytes;
    EXPECT_EQ(cachedBytes, TbHandleSize(h));
    for (const uint8_t* at = p; at < p + endOffset;) {
      // The high four bits of the status give the kind, the low four the channel. What is not a
      // note is read as a short event, so lists with longer kinds do not belong here.
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      if ((e->status & 0xF0) == kEventKindNote) {
        const auto* n = reinterpret_cast<const NoteEvent*>(e);
        out.push_back({n->time, n->pitch, n->duration, n->flags});
      } else {
        const auto* s = reinterpret_cast<const ShortEvent*>(e);
        out.push_back({s->time, s->data1, 0, s->flags});
      }
      at += GetEventLength(e);
    }
    return out;
  }
};

// The clearing rule on plain records: the secondary filter is the track
// filter (no hidden mark).
std::vector<Rec> ClearedByRule(const std::vector<Rec>& in, int32_t s, int32_t e, int32_t shift, bool byStart) {
  // Tails of split notes are held back and added last, so that the stable sort puts them behind
  // records already at the range's end. In the plain clear, the tail of pitch 62 follows
  // controller 10 at tick 300.
  std::vector<Rec> out, tails;
  for (Rec r : in) {
    const bool accepted = (r.flags & kHiddenMark) == 0;
    const bool note = r.duration > 0;
    const int32_t end = r.time + r.duration;
    // The range is half open. A short event in it goes; a note in it goes too unless it ends after
    // e: 250 to 350 cleared over 100..300 leaves 50 ticks at 300, or at 100 with a shift of -200.
    if (r.time >= s && r.time < e) {
      if (!accepted) {
        out.push_back(r);
      } else if (note && !byStart && end > e) {
        out.push_back({e + shift, r.label, end - e});
      }
    } else if (r.time >= e) {
      // With a shift of -200 the note at 320 moves to 120; a result below 1 is held at 1, the
      // first tick.
      out.push_back({std::max(1, r.time + shift), r.label, r.duration});
    } else {
      // A note from before the range that reaches it loses the part inside: 80 to 140 cut at 100
      // keeps 20 ticks. One that ends exactly at s comes out with its old length.
      if (note && !byStart && accepted && end >= s) {
        if (end <= e) {
          r.duration = s - r.time;
        } else if (shift != 0) {
          // With a shift the note stays in one piece and changes length: 400 ticks become 200 at
          // -200. The limits keep it at least 1 tick long and within the 16 bits Give stores.
          r.duration = std::clamp(r.duration + shift, 1, 65535);
        } else {
          // Without a shift the note is split: pitch 62, from 90 to 490, keeps 10 ticks at 90 and
          // gets a tail of 190 at 300.
          tails.push_back({e, r.label, end - e});
          r.duration = s - r.time;
        }
      }
      out.push_back(r);
    }
  }
  out.insert(out.end(), tails.begin(), tails.end());
  std::stable_sort(out.begin(), out.end(), [](const Rec& a, const Rec& b) { return a.time < b.time; });
  return out;
}

TEST_F(EventWalk, ClearingARangeRemovesTrimsSplitsAndShiftsByTheRule) {
  const std::vector<Rec> song = {
      {10, 60, 50},            // ends before the range
      {80, 61, 60},            // starts before, ends inside: cut at the start
      {90, 62, 400},           // spans the range: split (or shortened by a shift)
      {100, 7},                // controller at the start
      {150, 63, 20},           // wholly inside
      {180, 8, 0, kHiddenMark},  // hidden: stays, even when a tail moves past it
      {250, 64, 100},          // starts inside, ends after: keeps its tail
      {299, 9},                // last tick inside
      {300, 10},               // at the end
      {320, 65, 30},           // after
  };
  const struct Case {
    const char* name;
    int32_t start, end, shift;
    bool byStart;
  } cases[] = {
      {"plain clear", 100, 300, 0, false},
      {"delete time closes the gap", 100, 300, -200, false},
      {"by start only", 100, 300, 0, true},
      {"by start with a shift", 100, 300, -200, true},
      {"a shift never goes below tick 1", 5, 400, -395, false},
      {"range of one tick", 150, 151, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Give(song);
    gSelectionStartTick = c.start;
    gSelectionEndTick = c.end;
    gEditOptions = c.byStart ? kEditOptionByStart : 0;
    InstallTrackFilters();
    const ClearRangeContext context{0, c.shift};
    ClearEventRange(&context);
    EXPECT_EQ(Read(), ClearedByRule(song, c.start, c.end, c.shift, c.byStart));
    // Each case attaches a list of its own, so this one is released first.
    DisposeList(gCurrentTrack->eventList);
  }
}

// Two ways of having nothing to do: no list under a range of 100 ticks, then a list under an empty
// range. A null context is accepted in both.
TEST_F(EventWalk, ClearingWithoutAListOrARangeDoesNothing) {
  gSelectionStartTick = 100;
  gSelectionEndTick = 200;
  ClearEventRange(nullptr);
  const Handle none = gCurrentTrack->eventList;
  EXPECT_EQ(none, 0u);
  Give({{150, 60, 10}});
  gSelectionEndTick = 100;
  ClearEventRange(nullptr);
  EXPECT_EQ(Read(), (std::vector<Rec>{{150, 60, 10}}));
}

// The range is half open here too: 60..61 takes the event at 60, and 25..55 takes those at 30, 40
// and 50. RejectAllEvents must leave the list whole.
TEST_F(EventWalk, RemovingByAPredicateKeepsEverythingElseInOrder) {
  const std::vector<Rec> song = {{10, 1}, {20, 60, 5}, {30, 2}, {40, 3}, {50, 61, 5}, {60, 4}};
  const struct Case {
    int32_t from, to;
    EventWalkFilter predicate;
    bool (*removes)(const Rec&);
  } cases[] = {
      {1, 100, IsNoteEvent, [](const Rec& r) { return r.duration > 0; }},
      {25, 55, AcceptAnyEvent, [](const Rec&) { return true; }},
      {1, 100, RejectAllEvents, [](const Rec&) { return false; }},
      {60, 61, AcceptAnyEvent, [](const Rec&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    Give(song);
    RemoveEventsWhere(c.from, c.to, c.predicate);
    std::vector<Rec> expected;
    for (const Rec& r : song) {
      if (!(r.time >= c.from && r.time < c.to && c.removes(r))) expected.push_back(r);
    }
    EXPECT_EQ(Read(), expected);
    DisposeList(gCurrentTrack->eventList);
  }
}

TEST_F(EventWalk, AppendedEventsGoAtTheEndUntilTheListIsSorted) {
  Give({{10, 1}, {30, 3}});
  ASSERT_EQ(AppendShortEvent(20, kEventKindController, 5, 2, 99), noErr);
  // Tick 0 is stored as tick 1, and neither event is moved to its place by time.
  ASSERT_EQ(AppendShortEvent(0, kEventKindController, 5, 4, 99), noErr);
  EXPECT_EQ(Read(), (std::vector<Rec>{{10, 1}, {30, 3}, {20, 2}, {1, 4}}));
  // Both events from Give are short ones, so the first appended record starts two short records
  // in.
  const auto* appended = reinterpret_cast<const ShortEvent*>(static_cast<uint8_t*>(
                                                                 TbHandleDeref(gCurrentTrack->eventList)) +
                                                             2 * kShortEventSize);
  EXPECT_EQ(appended->status, kEventKindController | 5);
  EXPECT_EQ(appended->data2, 99);
}

// For a note the pitch range decides IsNoteInRangeOrUnflagged: the hidden note 61 passes while 70,
// without a flag, does not. The controller passes for want of the hidden mark.
TEST_F(EventWalk, FiltersAcceptWhatTheirNameSays) {
  Give({{10, 60, 5, kEventSelected}, {20, 61, 5, kEventSelected | kHiddenMark}, {30, 70, 5}, {40, 7}});
  gNoteRangeLow = 60;
  gNoteRangeHigh = 65;
  gLaneController = 7;
  const struct Case {
    const char* name;
    EventWalkFilter filter;
    std::vector<bool> accepts;
  } cases[] = {
      {"any", AcceptAnyEvent, {true, true, true, true}},
      {"none", RejectAllEvents, {false, false, false, false}},
      {"note in range", IsNoteInRange, {true, true, false, false}},
      {"unflagged", IsUnflaggedEvent, {true, false, true, true}},
      {"in range or unflagged", IsNoteInRangeOrUnflagged, {true, true, false, true}},
      {"selected note", IsSelectedNote, {true, false, false, false}},
      {"note", IsNoteEvent, {true, true, true, false}},
      {"lane controller", IsLaneControllerEvent, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> got;
    // The filters take no argument and look at gCurrentEvent, so the global itself is the loop
    // variable. A split status of 0 marks the end record.
    for (gCurrentEvent = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList));
         SplitEventStatus(gCurrentEvent) != 0; gCurrentEvent = EventAfter(gCurrentEvent, GetEventLength(gCurrentEvent))) {
      got.push_back(c.filter());
    }
    EXPECT_EQ(got, c.accepts);
  }
}

// The walk starts at tick 20 and drops and keeps by turns: 20 and 40 go, 30 and 50 stay. The event
// at 60 stops it.
TEST_F(EventWalk, ACompactionWalkKeepsTheOrderAndShrinksTheBlockOnce) {
  const std::vector<Rec> song = {{10, 1}, {20, 60, 5}, {30, 2}, {40, 3}, {50, 61, 5}, {60, 4}};
  Give(song);
  gSelectionStartTick = 20;
  gSelectionEndTick = 55;
  // The seek comes first because compaction starts from the current event; dropping or keeping an
  // event then moves on to the next.
  SeekSelectionStart();
  BeginEventCompaction();
  std::vector<Rec> expected = {song[0]};
  for (size_t i = 1; SplitEventStatus(gCurrentEvent) != 0 && gCurrentEvent->time < gSelectionEndTick; ++i) {
    if (i % 2 == 1) {
      DropCompactedEvent();
    } else {
      KeepCompactedEvent();
      expected.push_back(song[i]);
    }
  }
  // Brings what the walk did not reach, here the event at 60 and the end record, up behind the
  // last kept event.
  CloseCompactionGap();
  expected.push_back(song.back());
  EXPECT_EQ(Read(), expected);
}

}  // namespace
