// The subsection-event operations on the current track: mirroring a
// range's events in time (notes by their far edge, cut at the range's end;
// subsection events and events outside the range stay; the walk's filter
// decides the rest), the name a subsection event shows for every kind of
// block it may play, and Get Section Events refusing an empty range
// without an undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/event_walk.h"
#include "commands/section_events.h"
#include "model/section_lifecycle.h"
#include "model/subsection_refs.h"
#include "model/track_names.h"
#include "model/track_records.h"
#include "model/undo_store.h"
#include "tests/model/section_fixture.h"

namespace {

std::string NameOf(ConstStringPtr name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

std::vector<uint8_t> Placement(int32_t time, int32_t reference, int32_t length) {
  SubsectionEvent e = {time, 0, kEventKindSubsection, uint16_t(reference * 4), 0, uint8_t(length >> 16), 0,
                       kEventLongMarker, uint16_t(length & 0xFFFF)};
  const auto* b = reinterpret_cast<const uint8_t*>(&e);
  return {b, b + sizeof e};
}

class SectionEvents : public SectionFixture {
 protected:
  void SetUp() override { MakeSection(1); }
  void TearDown() override {
    gEventWalkFilter2 = AcceptAnyEvent;
    SectionFixture::TearDown();
  }

  // A section of its own in slot n with the number and name.
  static void MakeNumberedSection(int32_t slot, uint16_t number, const std::string& name) {
    gNewSectionNumber = number;
    gCurrentSectionIndex = slot;
    ASSERT_EQ(CreateSection(kSectionHeaderSize), noErr);
    ResetSectionTracks(1);
    gCurrentSection->sectionNumber = number;
    SetName(gCurrentSection, name);
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
  }
  static void SetName(Section* section, const std::string& name) {
    section->name[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), section->name + 1);
  }
};

struct Placed {
  int32_t time;
  int32_t label;
};

TEST_F(SectionEvents, EventsInTheRangeAreMirroredByTheirFarEdgeAndSubsectionEventsStay) {
  const struct {
    int32_t start, end;
  } ranges[] = {{1, 100}, {20, 95}, {50, 60}};
  // (time, label, note length or 0 for a controller, subsection event)
  const struct {
    int32_t time;
    uint8_t label;
    uint16_t length;
    bool placement;
  } events[] = {{5, 1, 0, false},   {10, 60, 5, false}, {10, 2, 0, false}, {20, 61, 10, false},
                {30, 0, 0, true},   {50, 62, 1, false}, {59, 3, 0, false}, {90, 63, 30, false},
                {99, 64, 1, false}, {100, 4, 0, false}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(testing::Message() << range.start << ".." << range.end);
    std::vector<std::vector<uint8_t>> records;
    std::vector<Placed> expected;
    for (const auto& e : events) {
      records.push_back(e.placement ? Placement(e.time, 0, 10)
                        : e.length != 0 ? Note(e.time, e.label, e.length)
                                        : Short(e.time, e.label));
      const bool inside = e.time >= range.start && e.time < range.end;
      const int32_t farEdge = e.length != 0 ? std::min(e.time + e.length, range.end) : e.time;
      const int32_t moved = inside && !e.placement ? std::max(1, range.start + range.end - farEdge) : e.time;
      expected.push_back({moved, e.placement ? 0 : e.label});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Placed& a, const Placed& b) { return a.time < b.time; });
    const Handle list = AttachList(records);
    ReverseTrackEventsInRange(range.start, range.end);
    const auto after = ListOf(list);
    ASSERT_EQ(after.size(), expected.size());
    std::vector<Placed> sortedAfter;
    for (const auto& [time, label] : after) sortedAfter.push_back({time, label});
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].first, expected[i].time) << i;
    // Equal times may keep another order: compare the events as sets per time.
    auto byTimeAndLabel = [](std::vector<Placed> v) {
      std::sort(v.begin(), v.end(), [](const Placed& a, const Placed& b) {
        return a.time != b.time ? a.time < b.time : a.label < b.label;
      });
      std::vector<std::pair<int32_t, int32_t>> out;
      for (const Placed& p : v) out.emplace_back(p.time, p.label);
      return out;
    };
    EXPECT_EQ(byTimeAndLabel(sortedAfter), byTimeAndLabel(expected));
    DisposeList(list);
  }
}

TEST_F(SectionEvents, TheWalksFilterKeepsTheEventsItRefusesInPlace) {
  const Handle list = AttachList({Note(10, 60, 5), Short(10, 7), Short(40, 8, 0xE0)});
  gEventWalkFilter2 = [] { return gEventKind == kEventKindNote; };
  ReverseTrackEventsInRange(1, 100);
  EXPECT_EQ(ListOf(list), (std::vector<std::pair<int32_t, int32_t>>{{10, 7}, {40, 8}, {86, 60}}));
  // Notes keep their length and their channel.
  const auto* note = reinterpret_cast<const NoteEvent*>(EventBlockOf(list).start + 8 + 8);
  EXPECT_EQ(note->duration, 5);
  EXPECT_EQ(note->status, 0x90);
  DisposeList(list);
}

TEST_F(SectionEvents, ASubsectionEventShowsTheNameOfTheSectionItPlays) {
  MakeNumberedSection(1, 7, "Chorus");
  MakeNumberedSection(2, 8, "");
  ResizeSubsectionRefs(5);
  // Reference 0: a subsection block linked to section 7; 1: linked to
  // section 9, which is gone; 2: a section copy with its own name; 3: a
  // copy without a name; 4: linked to section 8, which has no name.
  const struct {
    bool linked;
    uint16_t number;
    const char* ownName;
  } references[] = {{true, 7, "Block"}, {true, 9, "Block"}, {false, 12, "Verse"}, {false, 13, ""}, {true, 8, "Block"}};
  for (int32_t r = 0; r < 5; ++r) {
    GetSubsectionRef(r);
    ASSERT_EQ(CreateSubsection(references[r].linked), noErr);
    gCurrentSection->sectionNumber = references[r].number;
    SetName(gCurrentSection, references[r].ownName);
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
  }
  gCurrentSubsectionRef = -1;
  const std::string defaultName = NameOf(GetDefaultName());
  const struct {
    uint16_t word;
    std::string name;
  } cases[] = {{0, "Chorus"}, {4, defaultName}, {8, "Verse"}, {12, defaultName}, {16, defaultName}, {20, defaultName},
               {400, defaultName}};
  for (const auto& c : cases) EXPECT_EQ(NameOf(GetSubsectionEventName(c.word)), c.name) << "word " << c.word;
}

TEST_F(SectionEvents, GetSectionEventsWithNoTimeSelectedChangesNothingAndRecordsNoUndoStep) {
  const Handle list = AttachList({Note(10, 60, 5), Placement(20, 0, 100)});
  const std::vector<uint8_t> before = BlockBytes(list);
  const bool couldUndo = CanUndo();
  GetSectionEventsCommand();
  EXPECT_EQ(BlockBytes(list), before);
  EXPECT_EQ(CanUndo(), couldUndo);
  DisposeList(list);
}

}  // namespace
