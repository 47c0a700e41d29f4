// Automation lists: the binary search every reader starts from, and the
// one routine that opens a record (and makes the list with its terminator).
#include <gtest/gtest.h>

#include <vector>

#include "docs/automation_list.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// A list of the times given, each as a volume event, then the terminator.
Handle ListOfTimes(const std::vector<uint32_t>& times) {
  std::vector<AutomationEvent> events;
  for (uint32_t t : times) events.push_back(AutomationEvent{t, 0.0f, 100, 64, kAutomationVolume, 0, 0});
  events.push_back(AutomationEvent{kAutomationEnd, 0.0f, 0, 0, kAutomationTerminatorKind, 0, 0});
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(events.data(), &h, int32_t(events.size() * sizeof(AutomationEvent))), noErr);
  return h;
}

int64_t IndexOf(Handle list, const AutomationEvent* found) {
  return found - static_cast<AutomationEvent*>(TbHandleDeref(list));
}

std::vector<uint32_t> TimesOf(Handle list) {
  std::vector<uint32_t> times;
  const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  for (int32_t i = 0; i < TbHandleSize(list) / kAutomationEventSize; ++i) times.push_back(e[i].time);
  return times;
}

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
  EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, 6)), 1);
  EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, 0x80000001LL)), 2);
  // A stored list cut in the middle of a record: only whole records count.
  TbHandleResize(list, 2 * kAutomationEventSize + 7);
  EXPECT_EQ(IndexOf(list, SearchTimeIndex(list, 1LL << 32)), 2);
  TbHandleDispose(list);
  EXPECT_EQ(SearchTimeIndex(0, 0), nullptr);
}

TEST(InsertTimeRecord, MakesTheListWithItsTerminatorAlone) {
  Handle list = 0;
  int32_t offset = -1;
  ASSERT_EQ(InsertTimeRecord(&list, nullptr, &offset), noErr);
  ASSERT_NE(list, 0u);
  ASSERT_EQ(TbHandleSize(list), kAutomationEventSize);
  const auto* terminator = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  EXPECT_EQ(terminator->time, kAutomationEnd);
  EXPECT_EQ(terminator->kind, kAutomationTerminatorKind);
  EXPECT_EQ(offset, -1);
  TbHandleDispose(list);
}

TEST(InsertTimeRecord, GrowsTheListAtTheOffsetOrBeforeTheTerminator) {
  Handle list = 0;
  AutomationEvent* record = nullptr;
  // Into no list at all: the list is made and holds the event and the terminator.
  int32_t offset = -1;
  ASSERT_EQ(InsertTimeRecord(&list, &record, &offset), noErr);
  ASSERT_EQ(TbHandleSize(list), 2 * kAutomationEventSize);
  EXPECT_EQ(IndexOf(list, record), 0);
  EXPECT_EQ(offset, kAutomationEventSize);
  EXPECT_EQ(record->time, 0u);
  EXPECT_EQ(record->kind, 0);
  record->time = 30;
  // Below 0: just before the terminator, whatever the list holds.
  offset = -16;
  ASSERT_EQ(InsertTimeRecord(&list, &record, &offset), noErr);
  record->time = 40;
  EXPECT_EQ(offset, 2 * kAutomationEventSize);
  // At an offset: the records from there move up, and the offset moves past
  // the new one so that a series goes in in order.
  offset = 0;
  ASSERT_EQ(InsertTimeRecord(&list, &record, &offset), noErr);
  record->time = 10;
  ASSERT_EQ(InsertTimeRecord(&list, &record, &offset), noErr);
  record->time = 20;
  EXPECT_EQ(offset, 2 * kAutomationEventSize);
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, 30, 40, kAutomationEnd}));
  TbHandleDispose(list);
}

TEST(InsertTimeRecord, OffsetsOffARecordOrPastTheTerminatorChangeNothing) {
  Handle list = ListOfTimes({10, 20});
  AutomationEvent* record = nullptr;
  for (int32_t bad : {8, 3 * kAutomationEventSize, 4 * kAutomationEventSize, 1000}) {
    int32_t offset = bad;
    EXPECT_EQ(InsertTimeRecord(&list, &record, &offset), kErrParam) << bad;
    EXPECT_EQ(offset, bad);
  }
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, kAutomationEnd}));
  // The terminator's own offset is allowed: the record goes just before it.
  int32_t offset = 2 * kAutomationEventSize;
  ASSERT_EQ(InsertTimeRecord(&list, &record, &offset), noErr);
  record->time = 25;
  EXPECT_EQ(TimesOf(list), (std::vector<uint32_t>{10, 20, 25, kAutomationEnd}));
  TbHandleDispose(list);
}

AutomationEvent EffectEvent(uint32_t time, uint32_t effect, uint16_t index, float value) {
  AutomationEvent event{time, value, 0, 0, kAutomationEffect, 0, index};
  SetAutomationEffectPosition(&event, effect);
  return event;
}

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
    if (c.at < 0) continue;
    const AutomationEvent& stored = static_cast<const AutomationEvent*>(TbHandleDeref(list))[c.at];
    EXPECT_EQ(stored.value, c.event.value) << c.name;
    EXPECT_TRUE(AutomationEventsMatch(stored, c.event)) << c.name;
  }
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  EXPECT_EQ(events[3].value, 0.75f);  // overwritten, not kept
  TbHandleDispose(list);

  Handle made = 0;
  ASSERT_EQ(InsertAutomationEvent(&made, EffectEvent(5, 0, 0, 1.0f), kAutomationOverwrite), noErr);
  EXPECT_EQ(TimesOf(made), (std::vector<uint32_t>{5, kAutomationEnd}));
  TbHandleDispose(made);
}

}  // namespace
