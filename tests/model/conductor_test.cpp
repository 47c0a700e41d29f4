// The conductor list: keeping it sorted with one event per type and tick,
// the state in force at a tick, bars and beats, the range edits, and lists
// that arrive damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "core/message_journal.h"
#include "model/conductor_bars.h"
#include "model/conductor_edits.h"
#include "model/conductor_state.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "platform/memory.h"
#include "tests/model/tempo_fixture.h"
#include "tests/support/feedback_answers.h"

namespace {

// A detached copy of the fields the tests compare. It leaves out the flags byte and clocksPerBar,
// so tests that care about those read them from the list itself.
struct Ev {
  uint8_t type;
  int32_t time;
  uint16_t value;
  bool operator==(const Ev& o) const { return type == o.type && time == o.time && value == o.value; }
};

// Lets a failed comparison print its events. The casts matter because a uint8_t would be streamed
// as a character.
std::ostream& operator<<(std::ostream& out, const Ev& e) {
  return out << "{" << int(e.type) << " @" << e.time << " =" << e.value << "}";
}

// The events a walk sees, up to the first type-0 record.
std::vector<Ev> Events() {
  // Events are copied out, so a result stays valid when a later edit moves or rewrites the list.
  // The loop has no other limit than the end record and relies on GetConductorList giving a
  // terminated list.
  std::vector<Ev> out;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    out.push_back({e->type, e->time, e->value});
  }
  return out;
}

// SetTimeSignatureAt takes only a tick and reads the meter from gConductorState, so the three
// fields are filled first and stay changed afterwards. In the stored event, the value seen by Ev
// is clocksPerBeat. A failed ASSERT here returns from this helper only; the calling test goes on.
void PutMeter(int32_t tick, int32_t beats, int32_t clocksPerBeat) {
  gConductorState.beatsPerBar = beats;
  gConductorState.clocksPerBeat = clocksPerBeat;
  gConductorState.clocksPerBar = beats * clocksPerBeat;
  ASSERT_EQ(SetTimeSignatureAt(tick), noErr);
}

// Replaces the section's list with raw records and a bytes-used value.
void InstallRawList(const std::vector<ConductorEvent>& records, int32_t bytesUsed) {
  // The old list is disposed first because the section is about to lose its handle. Nothing is
  // checked: the byte count is given apart from the records, so that the two can contradict each
  // other. Since the swap bypasses the edit functions, the change has to be announced by the final
  // call.
  DisposeHandleAndClear(&gCurrentSection->conductorList);
  Handle list = TbHandleNewZeroed(int32_t(records.size()) * kConductorEventSize);
  std::memcpy(TbHandleDeref(list), records.data(), records.size() * kConductorEventSize);
  gCurrentSection->conductorList = list;
  gCurrentSection->conductorBytesUsed = bytesUsed;
  NoteConductorListChanged();
}

// The second field is zero for a tempo; in a time signature it holds the beats per bar. The last
// one, clocks per bar, has a use only in time signatures.
ConductorEvent Tempo(int32_t time, uint16_t tempo) { return {kConductorTempo, 0, time, tempo, 0}; }
ConductorEvent EndRecord() { return {kConductorEnd, 0, kConductorEndTime, 0, 0}; }

using ConductorList = TempoSong;

TEST_F(ConductorList, ANewListHoldsOnlyItsTwoStopRecordsAndTheDefaultMeter) {
  EXPECT_TRUE(Events().empty());
  // The count is the offset of the last stop record, not the size of the block: with 10-byte
  // records the second one starts at 10. The unary plus makes a copy of the field, because
  // EXPECT_EQ takes references and a packed field cannot be bound to one.
  EXPECT_EQ(+gCurrentSection->conductorBytesUsed, 10);
  EXPECT_EQ(+gCurrentSection->defaultBeatsPerBar, 4);
  EXPECT_EQ(+gCurrentSection->defaultClocksPerBeat, 384);
}

TEST_F(ConductorList, OneEventPerTypeAndTickInTheOrderPut) {
  ASSERT_EQ(SetTempoAt(2000, 1000), noErr);
  ASSERT_EQ(SetTempoAt(1000, 1300), noErr);
  ASSERT_EQ(SetTempoAt(1000, 900), noErr);  // replaces the tempo at 1000
  // The key is handed over through the global state, like the meter; SetKeySignatureAt gets only
  // the tick.
  gConductorState.key = 5;
  ASSERT_EQ(SetKeySignatureAt(1000), noErr);  // goes after it
  // The volume comes first here and the tick second, the other way round from SetTempoAt.
  ASSERT_EQ(SetMasterVolumeAt(90, 1000), noErr);
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 1000, 900},
                                       {kConductorKeySignature, 1000, 5},
                                       {kConductorMasterVolume, 1000, 90},
                                       {kConductorTempo, 2000, 1000}}));
}

TEST_F(ConductorList, TheMarkByteIsOredIntoEveryEventPut) {
  gConductorMarkByte = kConductorMarkBit;
  SetTempoAt(700, 1000);
  // Cleared at once, because the byte is global and would mark the events of later puts as well.
  gConductorMarkByte = 0;
  EXPECT_EQ(+GetConductorList(gCurrentSection)->flags, kConductorMarkBit);
}

TEST_F(ConductorList, DeleteAndSortKeepTheEndRecord) {
  SetTempoAt(3000, 700);
  SetTempoAt(1000, 800);
  DeleteConductorEvent(GetConductorList(gCurrentSection));
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 3000, 700}}));
  // Writing the time directly is harmless here: with a single event the list is still in order.
  GetConductorList(gCurrentSection)->time = 5000;
  SetTempoAt(4000, 600);  // inserted before 5000 by the walk
  // Index 1 is the event moved to 5000, with tempo 700. At 100 it stands behind the one at 4000,
  // so the sort has real work to do and must carry the value along with the time.
  GetConductorList(gCurrentSection)[1].time = 100;
  SortConductorList();
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 100, 700}, {kConductorTempo, 4000, 600}}));
  EXPECT_TRUE(IsConductorListSound(gCurrentSection));
}

TEST_F(ConductorList, RangeDeletesTakeBothEndsAndOneTypeOnly) {
  // 999 and 2001 lie one tick outside the range on either side, 1000 and 2000 exactly on its ends.
  // The volume event in the middle shows that the type is respected.
  for (int32_t t : {999, 1000, 1500, 2000, 2001}) SetTempoAt(t, 900);
  SetMasterVolumeAt(64, 1500);
  gConductorEditStart = 1000;
  gConductorEditEnd = 2000;
  DeleteTempoEventsInRange();
  EXPECT_EQ(Events(), (std::vector<Ev>{{2, 999, 900}, {4, 1500, 64}, {2, 2001, 900}}));
  gConductorEditEnd = kConductorEndTime;  // read as 0x7FFFFFFE: the stop records stay
  // The start is still 1000, so the tempo at 2001 goes and the one at 999 stays.
  DeleteConductorEventsInRange(kConductorTempo);
  EXPECT_EQ(Events(), (std::vector<Ev>{{2, 999, 900}, {4, 1500, 64}}));
  // Two events and the first stop record come before the last one: 3 x 10.
  EXPECT_EQ(+gCurrentSection->conductorBytesUsed, 30);
  // Ends the list at the record pointed to. Index 1 is the volume event, so it is cut off and only
  // the tempo at 999 is left.
  TerminateConductorList(GetConductorList(gCurrentSection) + 1);
  EXPECT_EQ(Events(), (std::vector<Ev>{{2, 999, 900}}));
  TerminateConductorList(GetConductorList(gCurrentSection) + 1000);  // outside the block: ignored
  // The list now ends at record 1, at offset 10. The call with the far pointer has not moved it.
  EXPECT_EQ(+gCurrentSection->conductorBytesUsed, 10);
}

// GetMeterAtTime leaves the meter in gConductorState and returns the next time signature after the
// tick. A meter counts from its own tick on: 3073 already gives 3 beats, 3072 still the default 4.
// The event at 6145 is not on a 3/4 bar start, but the lookup goes by ticks alone.
TEST_F(ConductorList, TheMeterInForceAtATick) {
  PutMeter(3073, 3, 384);
  PutMeter(6145, 5, 192);
  ConductorEvent* next = GetMeterAtTime(3073);
  EXPECT_EQ(gConductorState.beatsPerBar, 3);
  EXPECT_EQ(+next->time, 6145);
  next = GetMeterAtTime(3072);
  EXPECT_EQ(gConductorState.beatsPerBar, 4);
  EXPECT_EQ(+next->time, 3073);
  GetMeterAtTime(7000);
  EXPECT_EQ(std::make_tuple(gConductorState.beatsPerBar, gConductorState.clocksPerBeat), std::make_tuple(5, 192));
  // Asking for the event after the end record gives the end record again, so a loop over meters
  // cannot run off the list.
  EXPECT_EQ(+NextTimeSignatureEvent(GetMeterAtTime(7000))->type, kConductorEnd);  // stays at the end
}

// Ticks count from 1 and bars from 0. A default bar has 4 x 384 = 1536 clocks, so bar 5 starts at
// 1 + 5 x 1536 = 7681. With 3/4 from 3073 a bar has 1152, so bar 3 starts at 4225 and bar 4 at
// 5377. Each case is also converted back.
TEST_F(ConductorList, TicksAtBarStartsAcrossAMeterChange) {
  struct Case {
    bool threeFour;  // 3/4 from tick 3073
    int32_t bar;
    int32_t tick;
  };
  // The plain 4/4 cases have to come first, since the meter put by a later case stays in the list
  // for the rest of the loop.
  for (const Case& c : {Case{false, 0, 1}, Case{false, 1, 1537}, Case{false, 2, 3073}, Case{false, 5, 7681},
                        Case{true, 2, 3073}, Case{true, 3, 4225}, Case{true, 4, 5377}}) {
    SCOPED_TRACE(c.bar);
    // Run again for each 3/4 case; a put of the same type at the same tick replaces the event, so
    // there is still one.
    if (c.threeFour) PutMeter(3073, 3, 384);
    EXPECT_EQ(BarToTicks(c.bar), c.tick);
    int32_t bar, beat, clock;
    TicksToBarBeatClock(c.tick, &bar, &beat, &clock);
    EXPECT_EQ(std::make_tuple(bar, beat, clock), std::make_tuple(c.bar, 0, 0));
  }
}

TEST_F(ConductorList, BarBeatAndClockOfTicks) {
  PutMeter(3073, 3, 384);
  struct Case {
    int32_t tick, bar, beat, clock, floor, ceil;
  };
  // Tick 1536 is the last of bar 0: 1535 clocks in, or 3 x 384 + 383. Tick 4000 is 927 past the
  // change at 3073, or 2 x 384 + 159. Floor and ceiling differ by one inside a bar and agree on a
  // bar start, as at 4225.
  for (const Case& c : {Case{1536, 0, 3, 383, 0, 1}, Case{3074, 2, 0, 1, 2, 3}, Case{4000, 2, 2, 159, 2, 3},
                        Case{4225, 3, 0, 0, 3, 3}}) {
    SCOPED_TRACE(c.tick);
    int32_t bar, beat, clock;
    TicksToBarBeatClock(c.tick, &bar, &beat, &clock);
    EXPECT_EQ(std::make_tuple(bar, beat, clock), std::make_tuple(c.bar, c.beat, c.clock));
    EXPECT_EQ(TicksToBarFloor(c.tick), c.floor);
    EXPECT_EQ(TicksToBarCeil(c.tick), c.ceil);
    EXPECT_EQ(BarBeatClockToTicks(c.bar, c.beat, c.clock), c.tick);
  }
  // Beats are counted from 0 across the meter change: two bars of four make beat 8 at 3073, and
  // three more reach 4225. Half a beat of 384 clocks is 192.
  EXPECT_EQ(BeatToTicks(8), 3073);
  EXPECT_EQ(BeatToTicks(11), 4225);
  EXPECT_DOUBLE_EQ(TicksToBeats(3073 + 192), 8.5);
  EXPECT_FLOAT_EQ(TicksToBeatsFloat(4225), 11.0f);
  EXPECT_EQ(gConductorState.beatsPerBar, 3);  // left as the meter in force
}

TEST_F(ConductorList, AMeterWithoutLengthEndsTheWalksInsteadOfDividingByZero) {
  // Four beats of zero clocks, and so a bar of zero clocks. Dividing by either length or stepping
  // by whole bars would fail or never end.
  ConductorEvent broken{kConductorTimeSignature, 4, 3073, 0, 0};
  PutConductorEvent(3073, &broken);
  int32_t bar, beat, clock;
  TicksToBarBeatClock(5000, &bar, &beat, &clock);
  // A position beyond the broken meter is reported as bar 0, beat 0, clock 0, not as the last bar
  // that could be counted.
  EXPECT_EQ(std::make_tuple(bar, beat, clock), std::make_tuple(0, 0, 0));
  EXPECT_EQ(BarToTicks(4), 3073);  // no step can be made past it
  // The 3072 clocks before the broken meter are 8 beats of 384; nothing is added after it.
  EXPECT_DOUBLE_EQ(TicksToBeats(5000), 8.0);
  EXPECT_EQ(SetMeterAt(2000), noErr);
  // SetMeterAt reads the meter from the global state too, so a zero there is enough to get the
  // call refused.
  gConductorState.beatsPerBar = 0;
  EXPECT_EQ(SetMeterAt(2000), kErrParam);
}

// The tempo at the asked tick counts already, while a meter or key takes effect one tick later: at
// 2000 the state still has 4 beats and key 0, at 2001 it has 3 and 7. The returned position is
// past the three events even when two of them were not applied. GetKeyAt follows the same rule as
// the full state.
TEST_F(ConductorList, StateAtATickTakesTempoButNotMeterExactlyAtIt) {
  SetTempoAt(2000, 900);
  gConductorState.key = 7;
  SetKeySignatureAt(2000);
  PutMeter(2000, 3, 384);
  ConductorState state{};
  ConductorEvent* position = GetConductorStateAt(2000, gCurrentSection, &state);
  EXPECT_EQ(state.tempo, 900);
  EXPECT_EQ(state.beatsPerBar, 4);
  EXPECT_EQ(state.key, 0);
  EXPECT_EQ(+position->type, kConductorEnd);  // past every event at 2000
  GetConductorStateAt(2001, gCurrentSection, &state);
  EXPECT_EQ(std::make_tuple(state.beatsPerBar, int(state.key)), std::make_tuple(3, 7));
  EXPECT_EQ(GetKeyAt(2000, &state), 0);
  EXPECT_EQ(GetKeyAt(2001, &state), 7);
}

TEST_F(ConductorList, ApplyingAnEventAtTickOneWritesTheHeaderDefaults) {
  // The time in the record is 0; the tick that decides where the event goes is the second argument
  // of the call.
  ConductorEvent tempo = Tempo(0, 1500);
  ASSERT_EQ(ApplyConductorEventAt(&tempo, 1), noErr);
  EXPECT_EQ(+gCurrentSection->defaultTempo, 1500);
  ConductorEvent meter{kConductorTimeSignature, 3, 0, 256, 768};
  ASSERT_EQ(ApplyConductorEventAt(&meter, 1), noErr);
  EXPECT_EQ(+gCurrentSection->defaultBeatsPerBar, 3);
  EXPECT_EQ(+gCurrentSection->defaultClocksPerBeat, 256);
  // At tick 1 the values go into the section header in place of an event, so the list stays empty.
  EXPECT_TRUE(Events().empty());
}

TEST_F(ConductorList, TimeSignaturesSnapToTheNextBarStart) {
  PutMeter(2000, 3, 384);  // inside bar 1 of 4/4
  SnapTimeSignaturesToBars();
  // Bar 1 of 4/4 runs from 1537 to 3072, so the event at 2000 moves forward to 3073, the start of
  // bar 2. Its bar length goes with it: 3 x 384 = 1152.
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTimeSignature, 3073, 384}}));
  EXPECT_EQ(+GetConductorList(gCurrentSection)->clocksPerBar, 1152);

  // One at tick 1 becomes the default 2/4 first; the next bar start after
  // 3073 by 2/4 bars of 768 is 3073 itself.
  ConductorEvent atOne{kConductorTimeSignature, 2, 1, 384, 768};
  PutConductorEvent(1, &atOne);
  // With the tick 1 event at index 0, index 1 is the 3/4 event. It is set back to 2000, between
  // the 2/4 bar starts 1537 and 2305, and so snaps to 2305. The tick 1 event itself leaves the
  // list once it has become the default.
  GetConductorList(gCurrentSection)[1].time = 2000;
  SnapTimeSignaturesToBars();
  EXPECT_EQ(+gCurrentSection->defaultBeatsPerBar, 2);
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTimeSignature, 2305, 384}}));
  // 1 + 2 x 768: bars are now counted by the new default.
  EXPECT_EQ(BarToTicks(2), 1537);
}

TEST_F(ConductorList, DeletingARangeKeepsWhatWasInForceAfterItsStart) {
  SetTempoAt(2000, 900);
  SetTempoAt(4000, 600);
  // A value that must not turn up in the result: the event left at the start of the cut holds
  // 1200, neither this 1000 nor the 900 of the removed event.
  gConductorState.tempo = 1000;  // what the caller had in force
  gSelectionStartTick = 1537;
  gSelectionEndTick = 3073;
  // A negative amount cuts time out. The tempo at 2000 lies in the cut and goes; the one at 4000
  // moves to 4000 - 1536 = 2464.
  ShiftConductorEvents(-1536);
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 1537, 1200}, {kConductorTempo, 2464, 600}}));
}

TEST_F(ConductorList, InsertingTimeMovesTheEventsAtAndAfterTheStart) {
  SetTempoAt(1000, 900);
  SetTempoAt(3073, 600);
  gSelectionStartTick = 3073;
  gSelectionEndTick = 4000;
  // A positive amount opens time at the selection start. The distance is the argument, not the
  // length of the selection, which is 927 here. The event exactly at 3073 moves to 4609.
  ShiftConductorEvents(1536);
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 1000, 900}, {kConductorTempo, 4609, 600}}));
}

TEST_F(ConductorList, ShiftingOneTypeKeepsTicksPositiveAndSorts) {
  SetTempoAt(500, 900);
  SetMasterVolumeAt(80, 600);
  SetTempoAt(700, 800);
  gSelectionStartTick = 600;
  gSelectionEndTick = 800;
  // Of the tempos only the one at 700 is in the range. 700 - 1000 would be -300, so it is held at
  // tick 1 and has to be sorted in front of the one at 500, which has not moved.
  ShiftConductorTypeInRange(-1000, 2);
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 1, 800},
                                       {kConductorTempo, 500, 900},
                                       {kConductorMasterVolume, 600, 80}}));
  // The volume event at 600 is the only one still between 600 and 800, so it is the one that
  // moves, to 650.
  ShiftConductorTypeInRange(50, 15);
  EXPECT_EQ(Events().back(), (Ev{kConductorMasterVolume, 650, 80}));
}

TEST_F(ConductorList, ScalingBeforeTickOneSendsTheEventToTheEnd) {
  SetTempoAt(2000, 900);
  SetTempoAt(3000, 800);
  gSelectionStartTick = 1000;
  gSelectionEndTick = 2500;
  // The types to scale are given as a bit mask, one bit per type number. The factor takes the
  // event at 2000 below tick 1, and it is parked at 0x7FFFFFFE, ahead of the stop records; the one
  // at 3000 is outside the selection.
  ScaleConductorTimes(1u << kConductorTempo, -1.0);
  EXPECT_EQ(Events(), (std::vector<Ev>{{kConductorTempo, 3000, 800}, {kConductorTempo, 0x7FFFFFFE, 900}}));
  ScaleConductorTimes(1u << kConductorTempo, 2.0);  // nothing left in the range
  EXPECT_EQ(Events().front().time, 3000);
}

TEST_F(ConductorList, MasterVolumeEdits) {
  gConductorEditStart = 1;
  gConductorEditEnd = 101;
  gSelectionStartTick = 1;
  gSelectionEndTick = 101;
  // The fields are, in order: offset, ramp start, ramp end, set value and percent. The mode passed
  // with the edit decides which of them matter.
  MasterVolumeEdit ramp{0.0, 0, 4, 0, 0.0};
  // A ramp from 0 to 4 over 100 ticks gets one event per value, 25 ticks apart.
  ASSERT_EQ(EditMasterVolumeInRange(&ramp, kMasterVolumeRamp), noErr);
  EXPECT_EQ(Events(), (std::vector<Ev>{{4, 1, 0}, {4, 26, 1}, {4, 51, 2}, {4, 76, 3}, {4, 101, 4}}));
  EXPECT_EQ(+gCurrentSection->highestTick, 101);

  MasterVolumeEdit offset{-1.5, 0, 0, 0, 0.0};
  EditMasterVolumeInRange(&offset, kMasterVolumeOffset);  // 1 - 1.5 truncates to 0, clamped
  EXPECT_EQ(Events()[1].value, 0);
  // The last event held 4: 4 - 1.5 = 2.5, truncated to 2.
  EXPECT_EQ(Events()[4].value, 2);
  MasterVolumeEdit percent{0.0, 0, 0, 0, 5000.0};
  EditMasterVolumeInRange(&percent, kMasterVolumePercent);
  EXPECT_EQ(Events()[3].value, 50);   // 1 x 5000 / 100
  EXPECT_EQ(Events()[4].value, 100);  // 2 x 5000 / 100

  MasterVolumeEdit set{0.0, 0, 0, 64, 0.0};
  gConductorEditStart = 20;
  // The events from 20 to 101 are replaced by a single one at 20. The event at 1 stays because the
  // edit range now starts after it.
  EditMasterVolumeInRange(&set, kMasterVolumeSet);
  EXPECT_EQ(Events(), (std::vector<Ev>{{4, 1, 0}, {4, 20, 64}}));
  // The edit shrinks the global range to the one event it left, so a caller must set the end again
  // before the next edit.
  EXPECT_EQ(gConductorEditEnd, 20);
}

TEST_F(ConductorList, AFullListThatCannotGrowIsLeftUnchanged) {
  // 18 events and two stop records fill the 200-byte block exactly, with the last stop record at
  // 190. The next put has to grow it.
  for (int32_t i = 0; i < 18; ++i) ASSERT_EQ(SetTempoAt(100 + i, 1000), noErr);
  ASSERT_EQ(+gCurrentSection->conductorBytesUsed, 190);
  ASSERT_EQ(TbHandleSize(gCurrentSection->conductorList), 200);
  MessageJournalClear();
  RecordReports();
  // The limit is in force for a single put and is lifted before the checks, so that it cannot
  // disturb what follows.
  TbMemorySetLimit(1000);
  OSErr status = SetTempoAt(50, 900);
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(status, kErrMemFull);
  EXPECT_EQ(Events().size(), 18u);
  // An event at 50 would belong at the front. Finding 100 there shows that no record was moved
  // before the growth failed.
  EXPECT_EQ(Events().front().time, 100);
  ASSERT_FALSE(MessageJournalEntries().empty());
  EXPECT_EQ(MessageJournalEntries().back().text, " Insufficient Memory    -108");
  EXPECT_EQ(SetTempoAt(50, 900), noErr);
  // The same put now succeeds, and the block grows by 100 bytes, room for ten records, so later
  // puts need not grow it again at once.
  EXPECT_EQ(TbHandleSize(gCurrentSection->conductorList), 300);
}

// Damaged lists never lead a walk out of the block: until repaired they read
// as the empty list.
TEST_F(ConductorList, DamagedListsReadAsEmptyUntilRepaired) {
  struct Case {
    const char* what;
    std::vector<ConductorEvent> records;
    int32_t bytesUsed;
    // The events expected after the repair: the tempo events of each damaged list survive, in time
    // order.
    std::vector<Ev> repaired;
  };
  std::vector<Case> cases = {
      {"no end record", {Tempo(1000, 600), Tempo(2000, 900)}, 20, {{2, 1000, 600}, {2, 2000, 900}}},
      {"offset past the block", {Tempo(1000, 600), EndRecord()}, 40, {{2, 1000, 600}}},
      {"offset inside a record", {Tempo(1000, 600), EndRecord()}, 5, {{2, 1000, 600}}},
      {"negative offset", {Tempo(1000, 600), EndRecord()}, -10, {{2, 1000, 600}}},
      {"offset at a tempo event", {Tempo(1000, 600), Tempo(3000, 700)}, 10, {{2, 1000, 600}, {2, 3000, 700}}},
      {"out of order", {Tempo(3000, 700), Tempo(1000, 600), EndRecord()}, 20, {{2, 1000, 600}, {2, 3000, 700}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallRawList(c.records, c.bytesUsed);
    bool sound = IsConductorListSound(gCurrentSection);
    // The empty reading is required only where the list is found unsound. Validation below must
    // report and repair every case, whichever way this went.
    if (!sound) {
      EXPECT_EQ(+GetConductorList(gCurrentSection)->type, kConductorEnd);
      // Tick 385 is one default beat of 384 clocks after tick 1. The damaged list's tempos must
      // have no part in the result.
      EXPECT_EQ(TicksToSubframes(385), 1200);  // the default tempo alone
      int32_t bar, beat, clock;
      TicksToBarBeatClock(3073, &bar, &beat, &clock);
      EXPECT_EQ(bar, 2);
    }
    EXPECT_EQ(ValidateConductorList(gCurrentSection), kErrRecordBadSize);
    EXPECT_TRUE(IsConductorListSound(gCurrentSection));
    EXPECT_EQ(Events(), c.repaired);
    // A second validation has nothing to report: one pass is enough to repair the list.
    EXPECT_EQ(ValidateConductorList(gCurrentSection), noErr);
  }
}

TEST_F(ConductorList, APutRepairsADamagedListFirst) {
  // One record in a 10-byte block, with the byte count pointing just past its end: there is no
  // stop record at all. The put must keep the event at 1000 and still sort the new one in front of
  // it.
  InstallRawList({Tempo(1000, 600)}, 10);
  ASSERT_EQ(SetTempoAt(500, 900), noErr);
  EXPECT_EQ(Events(), (std::vector<Ev>{{2, 500, 900}, {2, 1000, 600}}));
}

TEST_F(ConductorList, AHandleThatNamesNoBlockIsDropped) {
  DisposeHandleAndClear(&gCurrentSection->conductorList);
  Handle stale = TbHandleNewZeroed(20);
  // The block is disposed but its handle value is kept, so the section holds a handle that is not
  // zero and yet names nothing.
  TbHandleDispose(stale);
  gCurrentSection->conductorList = stale;
  gCurrentSection->conductorBytesUsed = 0;
  EXPECT_EQ(+GetConductorList(gCurrentSection)->type, kConductorEnd);
  EXPECT_EQ(SetTempoAt(500, 900), noErr);  // nothing stored: there is no list
  // The put clears the field, and from then on the section counts as having no list.
  EXPECT_EQ(+gCurrentSection->conductorList, 0u);
}

TEST_F(ConductorList, AFirstRecordOfImpossibleTypeGetsANewList) {
  // The stop record and byte count are in order, so the type 9 is the only thing wrong with this
  // list.
  ConductorEvent bad{9, 0, 100, 0, 0};
  InstallRawList({bad, EndRecord()}, 10);
  ConductorState state{};
  // This lookup also writes: it replaces the section's list by a new empty one, whose byte count
  // is 10 again. Pointers into the former list must not be used after it.
  ConductorEvent* first = FirstTimeSignatureEvent(gCurrentSection, &state);
  EXPECT_EQ(+first->type, kConductorEnd);
  EXPECT_EQ(+gCurrentSection->conductorBytesUsed, 10);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ConductorList, WithoutAListEveryReaderSeesTheEndRecordOnly) {
  DisposeHandleAndClear(&gCurrentSection->conductorList);
  // The put reports success although nothing is stored, so callers cannot tell from the result
  // that the section has no list.
  EXPECT_EQ(SetTempoAt(500, 900), noErr);
  EXPECT_TRUE(Events().empty());
  // Even a null section gives an end record and not a null pointer, which is why walks such as
  // Events need no check of their own.
  EXPECT_EQ(+GetConductorList(nullptr)->time, kConductorEndTime);
  EXPECT_EQ(ValidateConductorList(gCurrentSection), noErr);
}

}  // namespace
