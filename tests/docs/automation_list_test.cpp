// Automation lists: the binary search every reader starts from, and the
// one routine that opens a record (and makes the list with its terminator),
// the match rules, the rescale, the range cut, time taken out and put in,
// and the stable sort.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "docs/automation_list.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// A list of the times given, each as a volume event, then the terminator.
Handle ListOfTimes(const std::vector<uint32_t>& times) {
  // The times are stored in the order given, without sorting, so a caller that needs a searchable
  // list must pass them ascending. The caller owns the handle and disposes of it.
  std::vector<AutomationEvent> events;
  for (uint32_t t : times) events.push_back(AutomationEvent{t, 0.0f, 100, 64, kAutomationVolume, 0, 0});
  events.push_back(AutomationEvent{kAutomationEnd, 0.0f, 0, 0, kAutomationTerminatorKind, 0, 0});
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(events.data(), &h, int32_t(events.size() * sizeof(AutomationEvent))), noErr);
  return h;
}

// The pointer must come from the list's present block: a call that resizes the list in between may
// move it and make the difference meaningless. A null result cannot be measured this way.
int64_t IndexOf(Handle list, const AutomationEvent* found) {
  return found - static_cast<AutomationEvent*>(TbHandleDeref(list));
}

// The terminator's time is included, so expected vectors end with kAutomationEnd. The integer
// division leaves a partial record at the end out.
std::vector<uint32_t> TimesOf(Handle list) {
  std::vector<uint32_t> times;
  const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  for (int32_t i = 0; i < TbHandleSize(list) / kAutomationEventSize; ++i) times.push_back(e[i].time);
  return times;
}

// The result is the first record whose time is not below the position. Position 11 passes the
// record at 10 and gives index 1, and 0xFFFFFFFF still finds the terminator, so only a position
// beyond 32 bits gives 5.
TEST(SearchTimeIndex, FirstRecordAtOrAfterThePosition) {
  Handle list = ListOfTimes({10, 20, 20, 30});
  struct Case {
    int64_t position;
    int64_t index;  // 4 is the terminator, 5 one past it
  } const cases[] = {
      {-5, 0},        {0, 0},         {10, 0},          {11, 1},         {20, 1},  // the first of equal times
      {21, 3},        {30, 3},        {31, 4},          {0x7FFFFFFF, 4}, {0xFFFFFFFFLL, 4},
      {1LL << 32, 5}, {INT64_MAX, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, c.position)), c.index) << c.position;
  TbHandleDispose(list);
}

TEST(SearchTimeIndex, TimesCompareUnsignedAndPartialRecordsAreNotSearched) {
  // A time above 2^31 is a large unsigned time, never a negative one.
  Handle list = ListOfTimes({5, 0x80000000u});
  // Read as signed, 0x80000000 would lie below 6 and the search would run on to the terminator at
  // index 2.
  EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, 6)), 1);
  EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, 0x80000001LL)), 2);
  // A stored list cut in the middle of a record: only whole records count.
  TbHandleResize(list, 2 * kAutomationEventSize + 7);
  // Two whole records and 7 bytes remain. A position above all times ends one past the last whole
  // record, at index 2; rounding the count up would give 3.
  EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, 1LL << 32)), 2);
  TbHandleDispose(list);
  EXPECT_EQ(SearchTimeIndex(0, 0), nullptr);
}

TEST(NewAutomationSlot, MakesTheListWithItsTerminatorAlone) {
  Handle list = 0;
  int32_t offset = -1;
  // With a null record pointer the call makes the list but opens no event in it, which is why the
  // offset is still -1 afterwards.
  ASSERT_EQ(NewAutomationSlot(&list, nullptr, &offset), noErr);
  ASSERT_NE(list, 0u);
  ASSERT_EQ(TbHandleSize(list), kAutomationEventSize);
  const auto* terminator = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  EXPECT_EQ(terminator->time, kAutomationEnd);
  EXPECT_EQ(terminator->kind, kAutomationTerminatorKind);
  EXPECT_EQ(offset, -1);
  TbHandleDispose(list);
}

TEST(NewAutomationSlot, GrowsTheListAtTheOffsetOrBeforeTheTerminator) {
  Handle list = 0;
  AutomationEvent* record = nullptr;
  // Into no list at all: the list is made and holds the event and the terminator.
  int32_t offset = -1;
  ASSERT_EQ(NewAutomationSlot(&list, &record, &offset), noErr);
  ASSERT_EQ(TbHandleSize(list), 2 * kAutomationEventSize);
  EXPECT_EQ(IndexOf(list, record), 0);
  // The event was opened at byte 0, and the offset comes back as the byte behind it, which is now
  // the terminator's place.
  EXPECT_EQ(offset, kAutomationEventSize);
  // A new record arrives zeroed, so a caller has to fill in only the fields it needs.
  EXPECT_EQ(record->time, 0u);
  EXPECT_EQ(record->kind, 0);
  record->time = 30;
  // Below 0: just before the terminator, whatever the list holds.
  offset = -16;
  // The call may move the block as it grows, so the record pointer is fetched anew each time and
  // the earlier one is not used again.
  ASSERT_EQ(NewAutomationSlot(&list, &record, &offset), noErr);
  record->time = 40;
  // The list held 30 and the terminator, so the new record takes index 1 and the offset ends
  // behind it, at two records.
  EXPECT_EQ(offset, 2 * kAutomationEventSize);
  // At an offset: the records from there move up, and the offset moves past
  // the new one so that a series goes in in order.
  offset = 0;
  ASSERT_EQ(NewAutomationSlot(&list, &record, &offset), noErr);
  record->time = 10;
  // The offset left by the call before is used as it is: 10 went in at record 0, so 20 goes in at
  // record 1 and the offset ends at two records.
  ASSERT_EQ(NewAutomationSlot(&list, &record, &offset), noErr);
  record->time = 20;
  EXPECT_EQ(offset, 2 * kAutomationEventSize);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, 30, 40, kAutomationEnd}));
  TbHandleDispose(list);
}

TEST(NewAutomationSlot, OffsetsOffARecordOrPastTheTerminatorChangeNothing) {
  Handle list = ListOfTimes({10, 20});
  AutomationEvent* record = nullptr;
  // The list has three records. 8 falls inside the first one, three records is the end of the
  // block behind the terminator, and the other two lie beyond it.
  for (int32_t bad : {8, 3 * kAutomationEventSize, 4 * kAutomationEventSize, 1000}) {
    int32_t offset = bad;
    EXPECT_EQ(NewAutomationSlot(&list, &record, &offset), kErrParam) << bad;
    // A refused call leaves the caller's offset alone as well as the list.
    EXPECT_EQ(offset, bad);
  }
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, kAutomationEnd}));
  // The terminator's own offset is allowed: the record goes just before it.
  int32_t offset = 2 * kAutomationEventSize;
  ASSERT_EQ(NewAutomationSlot(&list, &record, &offset), noErr);
  record->time = 25;
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, 25, kAutomationEnd}));
  TbHandleDispose(list);
}

// Builds an event for one parameter of one effect: index is the parameter, and the effect is set
// by its own routine after the volume and pan words have been zeroed.
AutomationEvent EffectEvent(uint32_t time, uint32_t effect, uint16_t index, float value) {
  AutomationEvent event{time, value, 0, 0, kAutomationEffect, 0, index};
  SetAutomationEffectPosition(&event, effect);
  return event;
}

// The cases share one list and run in order, so each expected vector builds on the one before.
// Moving or removing a case changes the results of those after it.
TEST(InsertAutomationEvent, GoesAfterItsTimeOrOverwritesTheSameTarget) {
  Handle list = ListOfTimes({10, 20, 30});
  struct Case {
    const char* name;
    AutomationEvent event;
    int16_t mode;
    OSErr status;
    std::vector<uint32_t> times;
    int32_t at;  // where the event stands afterwards; -1 nowhere
  } const cases[] = {
      {"after the same time", EffectEvent(20, 1, 4, 0.5f), kAutomationOverwrite, noErr, {10, 20, 20, 30, kAutomationEnd}, 2},
      {"same target, same time", EffectEvent(20, 1, 4, 0.75f), kAutomationOverwrite, noErr,
       {10, 20, 20, 30, kAutomationEnd}, 2},
      {"same target, kept", EffectEvent(20, 1, 4, 0.9f), kAutomationKeepExisting, kErrUserCanceled,
       {10, 20, 20, 30, kAutomationEnd}, -1},
      {"other effect", EffectEvent(20, 2, 4, 0.1f), kAutomationOverwrite, noErr,
       {10, 20, 20, 20, 30, kAutomationEnd}, 3},
      {"before all", EffectEvent(0, 1, 4, 0.2f), kAutomationOverwrite, noErr,
       {0, 10, 20, 20, 20, 30, kAutomationEnd}, 0},
      {"past all, before the terminator", EffectEvent(0xFFFFFFFF, 1, 4, 0.3f), kAutomationOverwrite, noErr,
       {0, 10, 20, 20, 20, 30, 0xFFFFFFFF, kAutomationEnd}, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsertAutomationEvent(&list, c.event, c.mode), c.status) << c.name;
    EXPECT_EQ(TimesOf(list), c.times) << c.name;
    // An insert that was refused stored nothing, so there is no record to look at.
    if (c.at < 0) continue;
    // The reference points into the list's block and is used only until the next insert, which may
    // move the block.
    const AutomationEvent& stored = static_cast<const AutomationEvent*>(TbHandleDeref(list))[c.at];
    EXPECT_EQ(stored.value, c.event.value) << c.name;
    EXPECT_TRUE(AutomationEventsMatch(stored, c.event)) << c.name;
  }
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  // After the insert at time 0, the effect 1 event moved from index 2 to 3. It holds 0.75 from the
  // overwrite, neither the first 0.5 nor the refused 0.9.
  EXPECT_EQ(events[3].value, 0.75f);  // overwritten, not kept
  TbHandleDispose(list);

  Handle made = 0;
  // Inserting into a zero handle makes the list, terminator included.
  ASSERT_EQ(InsertAutomationEvent(&made, EffectEvent(5, 0, 0, 1.0f), kAutomationOverwrite), noErr);
  EXPECT_EQ(TimesOf(made), (std::vector<uint32_t>{5, kAutomationEnd}));
  TbHandleDispose(made);
}

TEST(AutomationEventsMatch, SameKindAndTheSameParameterOrSend) {
  // All events built here have time 100, so the outcome of the match depends on kind, levels and
  // index alone.
  auto event = [](uint8_t kind, uint16_t volume, uint16_t pan, uint16_t index) {
    return AutomationEvent{100, 0.0f, volume, pan, kind, 0, index};
  };
  struct Case {
    const char* name;
    AutomationEvent a, b;
    bool match;
  } const cases[] = {
      {"volume at other levels", event(kAutomationVolume, 10, 64, 0), event(kAutomationVolume, 900, 3, 7), true},
      {"pan", event(kAutomationPan, 0, 1, 0), event(kAutomationPan, 0, 120, 2), true},
      {"kind 0 like volume", event(0, 1, 2, 3), event(0, 4, 5, 6), true},
      {"volume against pan", event(kAutomationVolume, 0, 0, 0), event(kAutomationPan, 0, 0, 0), false},
      {"same send", event(kAutomationSendVolume, 5, 0, 2), event(kAutomationSendVolume, 9, 0, 2), true},
      {"other send", event(kAutomationSendPan, 0, 5, 2), event(kAutomationSendPan, 0, 5, 3), false},
      {"same parameter and effect", EffectEvent(0, 7, 3, 0.1f), EffectEvent(0, 7, 3, 0.9f), true},
      {"other effect", EffectEvent(0, 7, 3, 0.1f), EffectEvent(0, 8, 3, 0.1f), false},
      {"other parameter", EffectEvent(0, 7, 3, 0.1f), EffectEvent(0, 7, 4, 0.1f), false},
      {"kind 6 never, even itself", event(6, 1, 1, 1), event(6, 1, 1, 1), false},
  };
  // Each pair is compared both ways round, because the rule has to be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(AutomationEventsMatch(c.a, c.b), c.match) << c.name;
    EXPECT_EQ(AutomationEventsMatch(c.b, c.a), c.match) << c.name;
  }
  // Two events of kind 6 at one time are both kept.
  Handle list = 0;
  // Overwriting relies on the match rule. Since kind 6 matches nothing, the second insert finds no
  // event to replace and adds a record.
  ASSERT_EQ(InsertAutomationEvent(&list, event(6, 1, 1, 1), kAutomationOverwrite), noErr);
  ASSERT_EQ(InsertAutomationEvent(&list, event(6, 1, 1, 1), kAutomationOverwrite), noErr);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{100, 100, kAutomationEnd}));
  TbHandleDispose(list);
}

TEST(AddAutomationPoint, StoresTheLowWordOfTheTimeAndOverwritesItsKind) {
  Handle list = 0;
  // The low 32 bits of this time are 500, so the third call below meets the volume event stored by
  // the first and replaces its 1234 with 777.
  const int64_t late = (int64_t(1) << 32) + 500;
  ASSERT_EQ(AddAutomationPoint(&list, 1234, 500, 0, kAutomationVolume, 0), noErr);
  ASSERT_EQ(AddAutomationPoint(&list, 0, 500, 20, kAutomationPan, 0), noErr);
  ASSERT_EQ(AddAutomationPoint(&list, 777, late, 0, kAutomationVolume, 0), noErr);  // same time as the first
  ASSERT_EQ(AddAutomationPoint(&list, 55, 400, 0, kAutomationSendVolume, 3), noErr);
  // Four points leave three events. The send at 400 was added last but sorts first, and at 500 the
  // pan event follows the volume event because their kinds differ.
  ASSERT_EQ(TimesOf(list), (std::vector<uint32_t>{400, 500, 500, kAutomationEnd}));
  const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  EXPECT_EQ(e[0].index, 3);
  EXPECT_EQ(e[0].kind, kAutomationSendVolume);
  EXPECT_EQ(e[1].volume, 777);  // overwritten
  EXPECT_EQ(e[1].kind, kAutomationVolume);
  EXPECT_EQ(e[2].pan, 20);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i].value, 0.0f);
    EXPECT_EQ(e[i].flags, 0);
  }
  TbHandleDispose(list);
}

TEST(FindLastEffectValueBefore, TheLastValueOfTheParameterBeforeTheTime) {
  Handle list = 0;
  // Only the events at 0 and 300 are for effect 1, parameter 2. The one at 100 differs in the
  // parameter and the one at 200 in the effect, so a search that compared just one of them would
  // pick a wrong value.
  for (const AutomationEvent& e : {EffectEvent(0, 1, 2, 0.25f), EffectEvent(100, 1, 3, 0.5f),
                                   EffectEvent(200, 9, 2, 0.6f), EffectEvent(300, 1, 2, 0.75f)}) {
    ASSERT_EQ(InsertAutomationEvent(&list, e, kAutomationOverwrite), noErr);
  }
  struct Case {
    const char* name;
    int64_t time;
    float value;  // -1: none before
    uint32_t returned;
  } const cases[] = {
      {"at the first event", 0, -1.0f, 0},
      // The list's first event is the value in force after it.
      {"after the first event", 150, 0.25f, 0},
      {"past another effect and parameter", 300, 0.25f, 0},
      {"after the later value", 301, 0.75f, 300},
      {"far beyond", int64_t(1) << 40, 0.75f, 300},
  };
  // The value starts at -1 so that an untouched result can be seen. At time 0 nothing lies before,
  // so the value stays -1, yet the call still returns the list's first event. The comparison is
  // strict: 300 gives 0.25 and 301 gives 0.75.
  for (const Case& c : cases) {
    float value = -1.0f;
    const AutomationEvent* found = FindLastEffectValueBefore(list, 1, 2, c.time, &value);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(found->time, c.returned) << c.name;
  }
  float value = -1.0f;
  // Without a list there is no first event to return, so this is the one case here that gives
  // null.
  EXPECT_EQ(FindLastEffectValueBefore(0, 1, 2, 10, &value), nullptr);
  TbHandleDispose(list);
}

TEST(RescaleAutomationTimes, FramesAtOneRateBecomeFramesAtTheOther) {
  const std::vector<uint32_t> times = {0, 1, 44100, 88200, 1000003};
  struct Case {
    double from, to;
  } const cases[] = {{44100.0, 44100.0}, {44100.0, 48000.0}, {48000.0, 44100.0}, {96000.0, 44100.0}};
  for (const Case& c : cases) {
    Handle list = ListOfTimes(times);
    RescaleAutomationTimes(list, c.from, c.to);
    std::vector<uint32_t> expected;
    // The product is formed before the division, so 44100 x 48000 / 44100 comes to exactly 48000.
    // Fractions are dropped: frame 1 from 96000 to 44100 is 0.459 and becomes 0.
    for (uint32_t t : times) expected.push_back(uint32_t(std::floor(double(t) * c.to / c.from)));
    // The terminator is not scaled; it keeps its end time at any pair of rates.
    expected.push_back(kAutomationEnd);
    EXPECT_EQ(TimesOf(list), expected) << c.from << " to " << c.to;
    TbHandleDispose(list);
  }
  // A fixed number checks the direction of the conversion without using the formula above.
  Handle list = ListOfTimes({44100});
  RescaleAutomationTimes(list, 44100.0, 48000.0);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{48000, kAutomationEnd}));
  TbHandleDispose(list);
}

TEST(CutAutomationRange, TakesOutTheKeysEventsInTheRangeOnly) {
  Handle list = 0;
  const AutomationEvent volume{0, 0.0f, 100, 0, kAutomationVolume, 0, 0};
  const AutomationEvent sendOne{0, 0.0f, 100, 0, kAutomationSendVolume, 0, 1};
  // Each time holds the volume event first and the send event behind it, which gives the pairs 10
  // 10 20 20 30 30 40 40 before the cut.
  for (uint32_t t : {10u, 20u, 30u, 40u}) {
    AutomationEvent v = volume, s = sendOne;
    v.time = s.time = t;
    ASSERT_EQ(InsertAutomationEvent(&list, v, kAutomationOverwrite), noErr);
    ASSERT_EQ(InsertAutomationEvent(&list, s, kAutomationOverwrite), noErr);
  }
  // The start belongs to the range and the end does not: the volume events at 20 and 30 go, the
  // one at 40 stays. The sends do not match the key, so they remain, at indexes 2 and 3.
  CutAutomationRange(list, 20, 40, volume);
  ASSERT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 10, 20, 30, 40, 40, kAutomationEnd}));
  const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  EXPECT_EQ(e[2].kind, kAutomationSendVolume);
  EXPECT_EQ(e[3].kind, kAutomationSendVolume);
  EXPECT_EQ(e[6].kind, kAutomationTerminatorKind);
  TbHandleDispose(list);
}

// Time taken out of or put into a list moves every kind of event; the
// terminator keeps its place and its time, and times stay below the limit.
TEST(CloseAutomationRange, TakesEveryKindOutOfTheRangeAndPullsTheRestBack) {
  struct Case {
    const char* what;
    int64_t start, end;
    std::vector<uint32_t> after;
  };
  // Events from start up to but not including end go, and later ones move back by end minus start.
  // For 20 to 40, the events at 20 and 30 go, while 40 and 50 become 20 and 30.
  const Case cases[] = {
      {"a middle range", 20, 40, {10, 20, 30, kAutomationEnd}},
      {"from the first frame", 0, 15, {5, 15, 25, 35, kAutomationEnd}},
      {"past the last event", 35, 100000, {10, 20, 30, kAutomationEnd}},
      {"an empty range", 30, 30, {10, 20, 30, 40, 50, kAutomationEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle list = ListOfTimes({10, 20, 30, 40, 50});
    // The event at 30 is given another kind, so a routine that only handled volume events would
    // leave it in place or unmoved.
    static_cast<AutomationEvent*>(TbHandleDeref(list))[2].kind = kAutomationEffect;
    CloseAutomationRange(list, c.start, c.end);
    EXPECT_EQ(TimesOf(list), c.after);
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
    EXPECT_EQ(e[c.after.size() - 1].kind, kAutomationTerminatorKind);
    TbHandleDispose(list);
  }
}

TEST(ShiftAutomationFrom, MovesTheEventsFromThePointOnAndKeepsTheirOrder) {
  Handle list = ListOfTimes({10, 20, 30, kAutomationScanLimit - 5});
  // The last argument is the point's new place, not a distance: 20 goes to 120 and 30 to 130, both
  // by 100. The last event would pass the limit and is held at one below it.
  ShiftAutomationFrom(list, 20, 120);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 120, 130, kAutomationScanLimit - 1, kAutomationEnd}));
  // Moving 0 to -100 takes 100 off each event. 10 would become -90 and is held at 0, and the
  // terminator does not move.
  ShiftAutomationFrom(list, 0, -100);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{0, 20, 30, kAutomationScanLimit - 101, kAutomationEnd}));
  TbHandleDispose(list);
}

TEST(SortAutomationList, ByTimeKeepingTheOrderOfEqualTimes) {
  // The volumes 1 to 4 record the original order. The two events at 30 carry 1 and 3 and must come
  // out in that order.
  std::vector<AutomationEvent> events = {
      {30, 0.0f, 1, 0, kAutomationVolume, 0, 0}, {10, 0.0f, 2, 0, kAutomationVolume, 0, 0},
      {30, 0.0f, 3, 0, kAutomationVolume, 0, 0}, {20, 0.0f, 4, 0, kAutomationVolume, 0, 0},
      {kAutomationEnd, 0.0f, 0, 0, kAutomationTerminatorKind, 0, 0}};
  Handle list = 0;
  ASSERT_EQ(TbHandleFromBytes(events.data(), &list, int32_t(events.size() * sizeof(AutomationEvent))), noErr);
  SortAutomationList(list);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, 30, 30, kAutomationEnd}));
  const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  EXPECT_EQ(e[2].volume, 1);
  EXPECT_EQ(e[3].volume, 3);
  TbHandleDispose(list);
}

}  // namespace
