// The tick scheduler driven tick by tick over the fixture song, with what the
// loopback ports receive (and the engine tick each message left at) as the
// result.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/track_wakes.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/note_output.h"
#include "midi/playback/transport.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/sysex_send.h"
#include "midi/sync/sync_out.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/section_flags.h"
#include "platform/memory.h"
#include "platform/mm_timer.h"
#include "platform/time.h"
#include "tests/midi/playback_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

SentMessage M(int32_t tick, Bytes bytes) { return {tick, std::move(bytes)}; }

class TickScheduler : public PlaybackSong {
 protected:
  // The SysEx messages port 0 receives, waiting (real time, at most 2 s)
  // until `expected` arrived.
  static std::vector<SentMessage> SysexReceived(size_t expected) {
    std::vector<SentMessage> out;
    for (int32_t waited = 0; waited < 2000 && out.size() < expected; waited += 10) {
      for (const SentMessage& m : Sent(0)) {
        if (m.bytes[0] == 0xF0) out.push_back(m);
      }
      if (out.size() < expected) TimeSleepMilliseconds(10);
    }
    return out;
  }

  // With the section's wakes prepared, the notes track's event at tick 97
  // moves to tick 50 through the edit bracket after tick 20 (its list first
  // grown past its room when asked, so that the block moves and the old one
  // is freed); the note messages of ticks 21..120.
  std::vector<SentMessage> NotesAfterMovingTick97To50(bool moveList) {
    PrepareSchedulerAt(1);
    PrepareTrackWakes(gCurrentSection);
    RunTicks(20);
    SetCurrentTrackIndex(kNotesTrack);
    const Handle list = gCurrentTrack->eventList;
    const void* before = TbHandleDeref(list);
    BeginTrackEdit();
    if (moveList) {
      TbHandleResize(list, TbHandleSize(list) + (4 << 20));
      EXPECT_NE(TbHandleDeref(list), before) << "the block moved";
    }
    const EventBlock block = CurrentTrackEventBlock();
    TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, 97);
    if (e == nullptr || e->time != 97) {
      ADD_FAILURE() << "no event at tick 97";
      return {};
    }
    e->time = 50;
    EndTrackEdit();
    ClearSent();
    RunTicks(100);
    PrepareTrackWakes(nullptr);
    std::vector<SentMessage> notes;  // of the edited track: channel 1
    for (const SentMessage& m : ChannelMessages(Sent(0))) {
      if (m.bytes[0] == 0x90 || m.bytes[0] == 0x80) notes.push_back(m);
    }
    return notes;
  }

  // After tick 4 the notes track's list is swapped for a copy without the
  // edit bracket and the old one freed, while the track keeps its address:
  // the controllers of ticks 5..10.
  std::vector<SentMessage> ControllersAfterTheListIsSwapped(bool wakes) {
    PrepareSchedulerAt(1);
    if (wakes) PrepareTrackWakes(gCurrentSection);
    RunTicks(4);
    SetCurrentTrackIndex(kNotesTrack);
    const Handle old = gCurrentTrack->eventList;
    Handle copy = 0;
    EXPECT_EQ(TbHandleFromBytes(TbHandleDeref(old), &copy, TbHandleSize(old)), noErr);
    gCurrentTrack->eventList = copy;
    TbHandleDispose(old);
    ClearSent();
    RunTicks(6);
    PrepareTrackWakes(nullptr);
    std::vector<SentMessage> controllers;
    for (const SentMessage& m : Sent(0)) {
      if (m.bytes[0] == 0xB0) controllers.push_back(m);
    }
    return controllers;
  }
};

// The same tests over both walks of the tracks: every track looked at every
// tick, and, as playback prepares them, with the section's wakes, where a
// track playing on through its list takes the scheduler's quick path.
class TickSchedulerWalks : public TickScheduler, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    PrepareTrackWakes(nullptr);
    TickScheduler::TearDown();
  }
  void PrepareSchedulerAt(int32_t position) {
    TickScheduler::PrepareSchedulerAt(position);
    PrepareTrackWakes(GetParam() ? gCurrentSection : nullptr);
  }
};
INSTANTIATE_TEST_SUITE_P(Walks, TickSchedulerWalks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithWakes" : "EveryTrackEveryTick");
                         });

// Every channel message appears once, in order, on the port and channel of
// each destination; due note-offs leave before the same tick's note-ons.
TEST_P(TickSchedulerWalks, SendsEveryEventOnceInOrderToEachDestination) {
  PrepareSchedulerAt(1);
  RunTicks(120);
  const std::vector<SentMessage> port0 = {
      M(1, {0x90, 60, 100}), M(1, {0x90, 64, 90}), M(1, {0xC2, 7}),  // program to destination 0 only
      M(2, {0xC0, 5}),       M(5, {0xB0, 10, 20}), M(10, {0xB0, 7, 80}),
      M(49, {0x91, 118, 127}),  // 120 + 10 wraps down an octave; 100 + 50 stops at 127
      M(49, {0xB2, 1, 64}),     M(49, {0x92, 50, 100}), M(50, {0x91, 70, 70}),
      M(59, {0x92, 50, 0}),     M(73, {0x91, 118, 0}), M(74, {0x91, 70, 0}),
      // Same duration, same start: the later note's note-off goes first, and
      // both go before the tick's note-on.
      M(97, {0x90, 64, 0}),     M(97, {0x90, 60, 0}),  M(97, {0x90, 62, 70}),
      M(98, {0x80, 62, 40}),  // duration 1; release velocity 40: a true note-off
  };
  // SysEx leaves through the port's worker, so it is checked on its own.
  EXPECT_EQ(ChannelMessages(Sent(0)), port0);
  const std::vector<SentMessage> port1 = {
      M(1, {0x93, 72, 100}),  M(11, {0x93, 72, 0}),  M(49, {0xB5, 1, 64}), M(49, {0x95, 50, 100}),
      M(59, {0x95, 50, 0}),   M(90, {0x93, 74, 100}), M(93, {0x93, 74, 0}),
      M(97, {0x93, 72, 100}),  // the loop plays tick 1 again at tick 97
      M(107, {0x93, 72, 0}),
  };
  EXPECT_EQ(ChannelMessages(Sent(1)), port1);
}

// A drum track plays through its set's rows: a row muted, or left out
// while another row is soloed, does not sound; the others do.
TEST_P(TickSchedulerWalks, ADrumTracksMutedOrUnsoloedRowsDoNotSound) {
  const EditorsHooks keptHooks = gEditors;
  gEditors.IsDrumPitchAudible = IsDrumPitchAudible;
  DrumSet set{};
  for (const uint8_t p : {60, 62, 64}) AddPitchToDrumSet(&set, p);
  Handle drums = 0;
  ASSERT_EQ(TbHandleFromBytes(&set, &drums, int32_t(sizeof set)), noErr);
  SetCurrentTrackIndex(kNotesTrack);
  gCurrentTrack->drumSet = drums;
  gCurrentTrack->stateFlags |= kTrackStateHasDrumSet;
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> flags;
    std::vector<int> sounding;  // the note-ons' pitches, in order
  };
  const Case cases[] = {
      {"every row", {}, {60, 64, 62}},
      {"64 muted", {{64, kDrumPitchMuted}}, {60, 62}},
      {"62 soloed", {{62, kDrumPitchSolo}}, {62}},
      {"60 and 64 soloed, 64 muted", {{60, kDrumPitchSolo}, {64, kDrumPitchSolo | kDrumPitchMuted}}, {60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* d = static_cast<DrumSet*>(TbHandleDeref(drums));
    for (const uint8_t p : {60, 62, 64}) d->pitchFlags[p] = 0;
    for (const auto& [pitch, flags] : c.flags) d->pitchFlags[pitch] = flags;
    RecomputeDrumRowAudibility(d);
    ClearSent();
    PrepareSchedulerAt(1);
    RunTicks(120);
    std::vector<int> sounding;
    for (const SentMessage& m : ChannelMessages(Sent(0)))
      if (m.bytes[0] == 0x90 && m.bytes[2] > 0) sounding.push_back(m.bytes[1]);
    EXPECT_EQ(sounding, c.sounding);
  }
  SetCurrentTrackIndex(kNotesTrack);
  gCurrentTrack->drumSet = 0;
  gCurrentTrack->stateFlags &= uint8_t(~kTrackStateHasDrumSet);
  TbHandleDispose(drums);
  gEditors = keptHooks;
}

// Tracks with nothing due sleep until their next event or their end: over
// notes, controllers, a loop, a quantised track, a subsection and a SysEx,
// the ports receive the same as when every track is looked at every tick.
TEST_F(TickScheduler, SleepingTracksSendWhatTracksLookedAtEveryTickSend) {
  SetCurrentTrackIndex(kTransposeTrack);
  SetTrackPlaybackQuantum(gCurrentTrack, 96);
  constexpr int32_t kTicks = 1300;  // the subsection has left the chain again
  std::vector<SentMessage> everyTick[2];
  std::vector<SentMessage> sleeping[2];
  PrepareSchedulerAt(1);
  RunTicks(kTicks);
  everyTick[0] = ChannelMessages(Sent(0));
  everyTick[1] = ChannelMessages(Sent(1));
  FlushChainNoteOffs();
  PrepareSchedulerAt(1);
  PrepareTrackWakes(gCurrentSection);
  RunTicks(kTicks);
  sleeping[0] = ChannelMessages(Sent(0));
  sleeping[1] = ChannelMessages(Sent(1));
  PrepareTrackWakes(nullptr);
  ASSERT_GT(everyTick[0].size(), 10u);
  EXPECT_EQ(sleeping[0], everyTick[0]);
  EXPECT_EQ(sleeping[1], everyTick[1]);
}

// A track asleep until its next event at tick 97: that event moved to tick
// 50 through the edit bracket plays at 50, and the track sleeps again after.
TEST_F(TickScheduler, AnEditWakesASleepingTrack) {
  // The two notes of tick 1 end at 97 as before.
  const std::vector<SentMessage> expected = {M(50, {0x90, 62, 70}), M(51, {0x80, 62, 40}), M(97, {0x90, 64, 0}),
                                             M(97, {0x90, 60, 0})};
  EXPECT_EQ(NotesAfterMovingTick97To50(false), expected);
}

TEST_P(TickSchedulerWalks, ZeroLengthNoteEndsAtTheNextFlush) {
  PrepareSchedulerAt(190);
  RunTicks(200);
  auto sent = ChannelMessages(Sent(0));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), M(193, {0x90, 65, 60}));
  for (const SentMessage& m : sent) EXPECT_FALSE(m.bytes[1] == 65 && m.bytes[2] == 0) << m;
  FlushZeroLengthNoteOffs();
  EXPECT_EQ(Sent(0), std::vector<SentMessage>{M(389, {0x90, 65, 0})});
}

// With every timed-event node taken a note cannot get its note-off, so it
// does not sound at all; the controllers of the same tick still go.
TEST_P(TickSchedulerWalks, NoNoteOnWithoutPlaceForItsNoteOff) {
  PrepareSchedulerAt(1);
  int32_t taken = 0;
  while (QueueNoteOff(0x9F, 1, 64, 0, SendNothing, 0, 5000)) ++taken;
  EXPECT_EQ(taken, kTimedEventPoolSize);
  RunTicks(10);
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    EXPECT_NE(m.bytes[0] & 0xF0, 0x90) << m;
  }
  FlushTimedEventsOf(0);
  RunTicks(40);  // nodes are free again: the next notes sound
  EXPECT_FALSE(ChannelMessages(Sent(0)).empty());
}

TEST_P(TickSchedulerWalks, TransposeWrapsByOctavesAndVelocityOffsetClamps) {
  struct Case {
    uint8_t pitch;
    int16_t transpose;
    uint8_t velocity;
    int16_t offset;
    uint8_t sounds;
    uint8_t velocitySent;
  };
  const Case cases[] = {
      {120, 10, 100, 50, 118, 127}, {12, -15, 100, -120, 9, 0}, {127, 0, 64, 0, 127, 64},
      {0, -1, 10, 5, 11, 15},       {100, 48, 127, 1, 124, 127},
  };
  for (const Case& c : cases) {
    SetCurrentTrackIndex(kTransposeTrack);
    SetTrackTranspose(gCurrentTrack, c.transpose);
    SetTrackVelocityOffset(gCurrentTrack, c.offset);
    const Handle list = gCurrentTrack->eventList;
    auto* note = static_cast<NoteEvent*>(TbHandleDeref(list));
    note->pitch = c.pitch;
    note->velocity = c.velocity;
    PrepareSchedulerAt(49);
    RunTicks(1);
    std::vector<SentMessage> sent;
    for (const SentMessage& m : Sent(0)) {
      if (m.bytes[0] == 0x91) sent.push_back(m);
    }
    ASSERT_EQ(sent.size(), 1u) << int(c.pitch) << " + " << c.transpose;
    EXPECT_EQ(sent[0].bytes, (Bytes{0x91, c.sounds, c.velocitySent})) << int(c.pitch) << " + " << c.transpose;
    FlushChainNoteOffs();
  }
}

// Cells start at ticks 1, q + 1, 2q + 1: with q = 96 the lookup tick is 144
// for ticks 97 to 192, so events at 97..144 play at tick 97 (not at 96).
TEST_F(TickScheduler, QuantisedPlaybackPlaysAtTheCellStart) {
  SetCurrentTrackIndex(kNotesTrack);
  const std::pair<int32_t, int32_t> lookups[] = {{1, 48}, {96, 48}, {97, 144}, {144, 144}, {192, 144}, {193, 240}};
  SetTrackPlaybackQuantum(gCurrentTrack, 96);
  for (const auto& [tick, lookup] : lookups) EXPECT_EQ(TrackLookupTick(gCurrentTrack, tick), lookup) << tick;
  SetTrackPlaybackQuantum(gCurrentTrack, 0);
  EXPECT_EQ(TrackLookupTick(gCurrentTrack, 96), 96);

  OwnTrack(kNotesTrack, 0, 0);
  SetTrackPlaybackQuantum(gCurrentTrack, 96);
  TbHandleDispose(gCurrentTrack->eventList);
  AttachList({NoteRecord(48, 0x90, 40, 90, 1), NoteRecord(49, 0x90, 41, 90, 1), NoteRecord(96, 0x90, 42, 90, 1),
              NoteRecord(97, 0x90, 43, 90, 1), NoteRecord(144, 0x90, 44, 90, 1), NoteRecord(145, 0x90, 45, 90, 1)});
  PrepareSchedulerAt(1);
  RunTicks(200);
  std::vector<std::pair<int32_t, int32_t>> onsets;
  for (const SentMessage& m : Sent(0)) {
    if (m.bytes[0] == 0x90 && m.bytes[2] != 0 && m.bytes[1] >= 40 && m.bytes[1] <= 45) onsets.emplace_back(m.bytes[1], m.tick);
  }
  const std::vector<std::pair<int32_t, int32_t>> expected = {{40, 1}, {41, 97}, {42, 97}, {43, 97}, {44, 97}, {45, 193}};
  EXPECT_EQ(onsets, expected);
}

TEST_F(TickScheduler, LoopingTrackWithEndTickOnePlaysItsFirstTickEveryTick) {
  Track* t = OwnTrack(kLoopTrack, 1, 3);
  t->playFlags |= kTrackLoops;
  t->endTick = 1;
  PrepareSchedulerAt(1);
  RunTicks(6);
  std::vector<int32_t> onsetTicks;
  for (const SentMessage& m : Sent(1)) {
    if (m.bytes[0] == 0x93 && m.bytes[2] != 0) onsetTicks.push_back(m.tick);
  }
  EXPECT_EQ(onsetTicks, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

// A looping track whose end tick is 1 or 0 must never take a modulo by its
// length - 1: neither when it re-seeks nor when a subsection starts it.
TEST_F(TickScheduler, ReseekAndSubsectionStartOfALoopOfLengthZero) {
  for (int32_t end : {0, 1, 2}) {
    Track* t = OwnTrack(kLoopTrack, 1, 3);
    t->playFlags |= kTrackLoops;
    t->endTick = end;
    SetCurrentTrackIndex(kSubsectionTrack);
    auto* sub = static_cast<Section*>(TbHandleDeref(TrackSubsectionRef(gCurrentTrack, 0)->section));
    Track* subTrack = SectionFirstTrack(sub);
    subTrack->playFlags |= kTrackLoops;
    subTrack->endTick = end;
    PrepareSchedulerAt(760);
    SetCurrentTrackIndex(kLoopTrack);
    gCurrentTrack->playStartTick = 0;
    gCurrentTrack->trackFlags |= kPlayReseek;
    RunTicks(20);  // through the SubSection event at 769
    EXPECT_EQ(gCurrentTrack->trackFlags & kPlayReseek, 0) << end;
    EXPECT_GE(+gCurrentTrack->playStartTick, 0) << end;
    EXPECT_GE(+subTrack->playStartTick, 0) << end;
    FlushChainNoteOffs();
    FlushZeroLengthNoteOffs();
    sub->sectionFlags &= uint8_t(~kChainSectionLinked);
  }
}

// A track of a running subsection that is sought again from the song tick
// (as an edit's end leaves it when the track may have wrapped or been
// placed anew) finds its own tick from where the subsection started, also
// when the start lies bars into the subsection and when the track loops:
// it goes on as if it had never been sought. Its tick at song tick T is
// T - 769 + 1 + c (c the bar offset in ticks; a looping track folds it
// into its length, the first pass starting at c modulo the length).
TEST_F(TickScheduler, ASubsectionTrackSoughtFromTheSongTickGoesOnFromItsOwnTick) {
  struct Case {
    int32_t bars;
    int32_t loopEnd;  // 0: the track does not loop
  };
  constexpr int32_t kSoughtAt = 798, kBarTicks = 1536, kLastSubsectionTick = kSubsectionEventTick + kSubsectionLength - 1;
  constexpr int32_t kSubChannel = 4;
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{0, 181}, Case{2, 181}}) {
    SCOPED_TRACE(testing::Message() << "bars " << c.bars << ", loop end " << c.loopEnd);
    const int32_t offset = c.bars * kBarTicks;
    SetCurrentTrackIndex(kSubsectionTrack);
    DisposeList(gCurrentTrack->eventList);
    AttachList({SubsectionRecord(kSubsectionEventTick, 0, c.bars, kSubsectionLength)});
    auto* sub = static_cast<Section*>(TbHandleDeref(TrackSubsectionRef(gCurrentTrack, 0)->section));
    Track* subTrack = SectionFirstTrack(sub);
    // The subsection's tick at each song tick, and its notes: one every 7
    // of its ticks it plays, so a seek off by any tick shows.
    const auto subTickAt = [&](int32_t songTick) {
      const int32_t tick = songTick - kSubsectionEventTick + 1 + offset;
      return c.loopEnd > 0 ? (tick - 1) % (c.loopEnd - 1) + 1 : tick;
    };
    std::set<int32_t> noteTicks;
    for (int32_t t = kSubsectionEventTick; t <= kLastSubsectionTick; t += 7) noteTicks.insert(subTickAt(t));
    std::vector<uint8_t> bytes;
    for (int32_t tick : noteTicks) {
      const auto r = NoteRecord(tick, uint8_t(0x90 | kSubChannel), 80, 100, 0);
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
    if (subTrack->eventList != 0) TbHandleDispose(subTrack->eventList);
    subTrack->eventList = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &subTrack->eventList, int32_t(bytes.size())), noErr);
    subTrack->eventBytes = int32_t(bytes.size());
    subTrack->playFlags = uint8_t(kTrackAudible | (c.loopEnd > 0 ? kTrackLoops : 0));
    subTrack->endTick = c.loopEnd > 0 ? c.loopEnd : offset + 1537;
    sub->sectionFlags &= uint8_t(~kChainSectionLinked);

    PrepareSchedulerAt(760);
    RunTicks(kSoughtAt - 760);
    ASSERT_NE(sub->sectionFlags & kChainSectionLinked, 0);
    subTrack->playStartTick = 0;
    subTrack->trackFlags |= kPlayReseek;
    RunTicks(kLastSubsectionTick + 2 - kSoughtAt);  // and the tick it leaves the chain
    EXPECT_EQ(sub->sectionFlags & kChainSectionLinked, 0) << "the subsection ran out";
    std::vector<int32_t> heard;
    for (const SentMessage& m : ChannelMessages(Sent(1))) {
      if (m.bytes[0] == (0x90 | kSubChannel) && m.bytes[2] != 0) heard.push_back(m.tick);
    }
    std::vector<int32_t> expected;
    for (int32_t t = kSubsectionEventTick; t <= kLastSubsectionTick; ++t) {
      if (noteTicks.count(subTickAt(t)) != 0) expected.push_back(t);
    }
    EXPECT_EQ(heard, expected);
    FlushChainNoteOffs();
    FlushZeroLengthNoteOffs();
  }
}

TEST_P(TickSchedulerWalks, SubsectionSoundsForItsLengthThenLeavesTheChain) {
  PrepareSchedulerAt(760);
  Section* top = gCurrentSection;
  RunTicks(9);  // through tick 768
  EXPECT_EQ(ChainNext(top), nullptr);
  RunTicks(1);  // tick 769: the SubSection event
  Section* sub = ChainNext(top);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->sectionFlags & kChainSectionLinked);
  RunTicks(kSubsectionLength - 1);  // through tick 968
  EXPECT_EQ(ChainNext(top), sub);
  RunTicks(1);
  EXPECT_EQ(ChainNext(top), nullptr);
  EXPECT_FALSE(sub->sectionFlags & kChainSectionLinked);
  RunTicks(200);
  const std::vector<SentMessage> port1 = ChannelMessages(Sent(1));
  std::vector<SentMessage> subNotes;
  for (const SentMessage& m : port1) {
    if ((m.bytes[0] & 0x0F) == 4) subNotes.push_back(m);
  }
  EXPECT_EQ(subNotes, (std::vector<SentMessage>{M(769, {0x94, 80, 100}), M(774, {0x94, 80, 0})}));
}

TEST_F(TickScheduler, SysexGoesOutWholeAndRaisesTheOwedTickLimit) {
  gBehindLimit.store(kBehindLimit);
  PrepareSchedulerAt(20);
  RunTicks(10);
  const std::vector<SentMessage> sysex = SysexReceived(1);
  ASSERT_EQ(sysex.size(), 1u);
  EXPECT_EQ(sysex[0].bytes, FixtureSysexBytes());
  EXPECT_GE(sysex[0].tick, kSysexTick);
  EXPECT_EQ(gBehindLimit.load(), kBehindLimitSysex);
}

TEST_F(TickScheduler, DamagedSysexRecordIsNotSent) {
  SetCurrentTrackIndex(kSysexTrack);
  auto* record = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
  const uint32_t tooLong = 5000;  // more data than the record holds
  std::memcpy(record + 10, &tooLong, 4);
  PrepareSchedulerAt(20);
  RunTicks(10);
  // A SysEx of its own, sent to the same port after the ticks: the port's
  // long messages go out in order, so the first to arrive must be this one.
  const uint8_t marker[] = {3, 0, 0, 0, 0x7D, 0x01, 0xF7};
  SendSysex(marker, 0);
  const std::vector<SentMessage> sysex = SysexReceived(1);
  ASSERT_EQ(sysex.size(), 1u);
  EXPECT_EQ(sysex[0].bytes, (std::vector<uint8_t>{0xF0, 0x7D, 0x01, 0xF7}));
}

// The list moves (as a resize may move it) while the track keeps the old
// address: the scheduler must not read through it.
TEST_F(TickScheduler, PositionOutsideItsBlockReseeksInsteadOfReading) {
  EXPECT_EQ(ControllersAfterTheListIsSwapped(false),
            (std::vector<SentMessage>{M(5, {0xB0, 10, 20}), M(10, {0xB0, 7, 80})}));
}

// Tracks of a playing section keep their list's block from one tick to the
// next: a list that moved through the edit bracket, or was swapped without
// it, is still followed, and the old block (freed) is never read.
TEST_F(TickScheduler, SleepingTracksFollowTheirListsAcrossEdits) {
  EXPECT_EQ(NotesAfterMovingTick97To50(true), (std::vector<SentMessage>{M(50, {0x90, 62, 70}), M(51, {0x80, 62, 40}),
                                                                        M(97, {0x90, 64, 0}), M(97, {0x90, 60, 0})}));
  EXPECT_EQ(ControllersAfterTheListIsSwapped(true),
            (std::vector<SentMessage>{M(5, {0xB0, 10, 20}), M(10, {0xB0, 7, 80})}));
}

// A track asleep until its event at tick 97 gets a note at tick 22 through
// the edit bracket, inserted in place, where the event of tick 97 was: its
// play position is the address its wake was taken at, but the event there
// is another. Asked after the edit how many ticks ahead are empty, before
// the clock's next tick, the scheduler must not go by the wake the edit
// forgot: at most tick 21 is empty, so the clock never sleeps through the
// new note.
TEST_F(TickScheduler, TheTicksAheadAreCountedWithoutTheWakesAnEditForgot) {
  constexpr int32_t kInsertedAt = 22;
  SetCurrentTrackIndex(kNotesTrack);
  const Handle list = gCurrentTrack->eventList;
  const int32_t size = TbHandleSize(list);
  // Room for the note, so that the block stays where it is.
  TbHandleResize(list, size + 1024);
  TbHandleResize(list, size);
  PrepareSchedulerAt(1);
  PrepareTrackWakes(gCurrentSection);
  RunTicks(kInsertedAt - 2);
  const TickHandler handler = gMidiTimer.tickHandler.load();
  gMidiTimer.tickHandler.store(PlayTickHandler);
  ASSERT_GT(TicksWithoutWork(100), 0) << "the tracks sleep";
  SetCurrentTrackIndex(kNotesTrack);
  const void* before = TbHandleDeref(list);
  BeginTrackEdit();
  const auto note = NoteRecord(kInsertedAt, 0x90, 66, 80, 5);
  ASSERT_EQ(GrowTrackEvents(int32_t(note.size())), noErr);
  ASSERT_EQ(InsertEventBytes(kInsertedAt, note.data(), int32_t(note.size())), noErr);
  EndTrackEdit();
  ASSERT_EQ(TbHandleDeref(list), before) << "the block stayed";
  const int32_t lastTick = gTickCount.load();
  const int32_t empty = TicksWithoutWork(100);
  ClearSent();
  RunTicks(2);
  gMidiTimer.tickHandler.store(handler);
  PrepareTrackWakes(nullptr);
  EXPECT_LE(empty, kInsertedAt - lastTick - 1) << "the clock would sleep through the inserted note";
  EXPECT_EQ(ChannelMessages(Sent(0)), (std::vector<SentMessage>{M(kInsertedAt, {0x90, 66, 80})}));
}

// A clock a few ticks ahead of the source it follows sleeps through the
// empty ticks ahead as one on time does, never past them (the source may
// jump a whole block ahead meanwhile); a clock behind its source, or
// waiting for a source that has not started, has owed work at once.
TEST_F(TickScheduler, AClockAheadOfItsSourceSleepsThroughTheEmptyTicksAlone) {
  PrepareSchedulerAt(1);
  PrepareTrackWakes(gCurrentSection);
  RunTicks(2);
  const TickHandler handler = gMidiTimer.tickHandler.load();
  gMidiTimer.tickHandler.store(PlayTickHandler);
  const int32_t empty = TicksWithoutWork(100);
  ASSERT_GT(empty, 0) << "the tracks sleep";
  ASSERT_LT(empty, 100) << "a tick with work lies within the limit";
  const struct {
    int16_t behind;
    int32_t expected;
  } cases[] = {{-3, empty}, {-1, empty}, {2, 0}, {kWaitForSource, 0}};
  for (const auto& c : cases) {
    gTicksBehind.store(c.behind);
    EXPECT_EQ(TicksWithoutWork(100), c.expected) << "behind " << c.behind;
  }
  gTicksBehind.store(0);
  gMidiTimer.tickHandler.store(handler);
  PrepareTrackWakes(nullptr);
}

// The ticks of a skipped stall of the clock run with their notes held back:
// program changes and controllers go out (what the outputs hold stays
// right), note-ons do not and leave no note-off behind; the notes after the
// skip sound.
TEST_P(TickSchedulerWalks, NotesOfASkippedStallAreHeldBack) {
  PrepareSchedulerAt(1);
  gClockSkipping.store(true);
  RunTicks(60);
  gClockSkipping.store(false);
  EXPECT_EQ(ChannelMessages(Sent(0)), (std::vector<SentMessage>{M(1, {0xC2, 7}), M(2, {0xC0, 5}),
                                                                M(5, {0xB0, 10, 20}), M(10, {0xB0, 7, 80}),
                                                                M(49, {0xB2, 1, 64})}));
  EXPECT_EQ(ChannelMessages(Sent(1)), (std::vector<SentMessage>{M(49, {0xB5, 1, 64})}));
  ClearSent();
  RunTicks(60);  // ticks 61..120
  EXPECT_EQ(ChannelMessages(Sent(0)), (std::vector<SentMessage>{M(97, {0x90, 62, 70}), M(98, {0x80, 62, 40})}));
  EXPECT_EQ(ChannelMessages(Sent(1)), (std::vector<SentMessage>{M(90, {0x93, 74, 100}), M(93, {0x93, 74, 0}),
                                                                M(97, {0x93, 72, 100}), M(107, {0x93, 72, 0})}));
}

// A track muted while it plays (its sound off, its notes to be flushed)
// ends its sounding notes at its next tick and sends nothing more; sounding
// again, it plays on from where the song is.
TEST_P(TickSchedulerWalks, ATrackMutedWhilePlayingFallsSilentAtItsNextTick) {
  PrepareSchedulerAt(1);
  RunTicks(3);
  SetCurrentTrackIndex(kNotesTrack);
  Track* notes = gCurrentTrack;
  notes->playFlags = uint8_t((notes->playFlags & ~kTrackAudible) | kTrackFlushNotes);
  RunTicks(93);  // through tick 96
  notes->playFlags |= kTrackAudible;
  RunTicks(24);
  const std::vector<SentMessage> port0 = {
      M(1, {0x90, 60, 100}),  M(1, {0x90, 64, 90}),   M(1, {0xC2, 7}),        M(2, {0xC0, 5}),
      M(4, {0x90, 64, 0}),    M(4, {0x90, 60, 0}),  // the muted track's notes end at once, in due order
      M(49, {0x91, 118, 127}), M(49, {0xB2, 1, 64}),  M(49, {0x92, 50, 100}), M(50, {0x91, 70, 70}),
      M(59, {0x92, 50, 0}),   M(73, {0x91, 118, 0}), M(74, {0x91, 70, 0}),
      M(97, {0x90, 62, 70}),  M(98, {0x80, 62, 40}),  // sounding again
  };
  EXPECT_EQ(ChannelMessages(Sent(0)), port0);
}

// A controller that no output takes goes out as it stands. Once an output
// is set to take it (the output's channel moved to the track's while the
// song plays), the next one changes that output: what the scheduler knows
// of the outputs lasts no longer than the tick it was found in.
TEST_P(TickSchedulerWalks, AControllerNoOutputTookIsTakenOnceAnOutputIsSetToIt) {
  SetMasterVolume(127, false);
  gSyncFlags.store(uint8_t(gSyncFlags.load() | kSyncFlagMidiControl));
  OutputChannel* out = GetOutputRecord(0);
  ASSERT_NE(out->slotChannel[0] & 0x0F, 0) << "no output on the notes track's channel";
  out->volume = 100;
  PrepareSchedulerAt(1);
  RunTicks(20);
  EXPECT_EQ(out->volume, 100);
  out->slotChannel[0] = 0;
  RunTicks(1800 - 20);
  EXPECT_EQ(out->volume, 90);
  std::vector<SentMessage> controllers;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    if (m.bytes[0] == 0xB0) controllers.push_back(m);
  }
  // The output track's controller 1 (tick 49) now leaves on channel 0 too;
  // no output takes it.
  EXPECT_EQ(controllers, (std::vector<SentMessage>{M(5, {0xB0, 10, 20}), M(10, {0xB0, 7, 80}),
                                                   M(49, {0xB0, 1, 64}), M(1800, {0xB0, 7, 90})}));
  gSyncFlags.store(uint8_t(gSyncFlags.load() & ~kSyncFlagMidiControl));
}

TEST_F(TickScheduler, PunchOutIsFlaggedOnceAtItsTick) {
  gEngineEvents.store(0);
  gPunchOutTick.store(30);
  PrepareSchedulerAt(1);
  RunTicks(29);
  EXPECT_FALSE(gEngineEvents.load() & kEnginePunchOutReached);
  RunTicks(1);
  EXPECT_TRUE(gEngineEvents.load() & kEnginePunchOutReached);
  EXPECT_EQ(gPunchOutReachedTick.load(), 30);
  EXPECT_EQ(gPunchOutTick.load(), 0);
}

TEST_F(TickScheduler, MusicalPositionAndTempoOneTickAhead) {
  ASSERT_EQ(SetTempoAt(300, 600), noErr);
  PrepareSchedulerAt(1);
  RunTicks(298);
  EXPECT_EQ(gTempoWord.load(), 1200);
  RunTicks(1);  // tick 299 already takes the tempo of tick 300
  EXPECT_EQ(gTempoWord.load(), 600);
  RunTicks(1536 - 299);
  EXPECT_EQ(gBar.load(), 0);
  EXPECT_EQ(gBeatInBar.load(), 3);
  EXPECT_EQ(gClockInBeat.load(), 383);
  RunTicks(1);  // tick 1537
  EXPECT_EQ(gBar.load(), 1);
  EXPECT_EQ(gBeatInBar.load(), 0);
  EXPECT_EQ(gClockInBeat.load(), 0);
}

// A master-volume event plays when the setting lets it: the master output
// takes it, and controller 7 of every main MIDI output that plays goes out
// scaled by it (100 x 64/127, truncated).
TEST_F(TickScheduler, MasterVolumeEventScalesTheOutputsVolume) {
  gMasterVolumeSetting = kMasterVolumePlays;
  OutputChannel* out = GetOutputRecord(0);
  out->options |= kOutputPlayedByAudibleTrack;
  out->volume = 100;
  ASSERT_EQ(SetMasterVolumeAt(64, 10), noErr);
  gEngineEvents.store(0);
  PrepareSchedulerAt(1);
  RunTicks(10);
  EXPECT_TRUE(gEngineEvents.load() & kEngineMasterVolumePlayed);
  EXPECT_EQ(GetOutputRecord(2)->volume, 64);
  EXPECT_EQ(gMasterScale.load(), (64 * 4096 + 63) / 127);
  // The audio side's scale: position 64 on the fader law, over 8.
  const int32_t gain64 = int32_t(64.0f * 64.0f * 2.03162f);
  EXPECT_EQ(GetOutputRecord(2)->gain, uint32_t(gain64));
  EXPECT_EQ(gMasterVolumeScale.load(), gain64 / 8);
  std::vector<SentMessage> volume;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    if (m.bytes[0] == 0xB2 && m.bytes[1] == 7) volume.push_back(m);
  }
  EXPECT_EQ(volume, std::vector<SentMessage>{M(10, {0xB2, 7, 100 * 2064 / 4096})});
  EXPECT_EQ(ScaleByMasterVolume(100, kDeviceTypeSoftSynth), 100);
  SetMasterVolume(127, false);
  EXPECT_EQ(gMasterScale.load(), 4096);
  EXPECT_EQ(gMasterVolumeScale.load(), 4096);
  // Out of range: the volume is kept as given, the scales take the clamped one.
  SetMasterVolume(-5, false);
  EXPECT_EQ(GetOutputRecord(2)->volume, -5);
  EXPECT_EQ(gMasterScale.load(), 0);
  EXPECT_EQ(gMasterVolumeScale.load(), 0);
  SetMasterVolume(127, false);
  gMasterVolumeSetting = 0;
}

// A volume or pan controller that a track sends changes the first main
// output whose slot 0 plays the track's type, port and channel and whose
// volume or pan controller it is: with MIDI control the output follows it and
// it goes out (volume scaled by the master), without it is held back; a
// controller no output maps goes out as it is. The outputs are edited while
// the song plays, after the first controller went through them: each later
// controller follows the table as it then stands.
struct OutputEdit {
  const char* name;
  void (*edit)();
};

class ControllerThroughOutputs : public TickScheduler, public ::testing::WithParamInterface<OutputEdit> {
 protected:
  // The rule, over the table as it stands.
  static const OutputChannel* MappingOutput(uint8_t controller) {
    for (int32_t i = 0; i < gMainOutputCount; ++i) {
      const OutputChannel& o = gOutputs[i];
      if ((o.slotMask & 0x01) == 0 || o.slotType[0] != kDeviceTypeMidiPort || o.slotPort[0] != 0 ||
          (o.slotChannel[0] & 0x0F) != 0) {
        continue;
      }
      if (controller == o.panController || controller == o.volumeController) return &o;
    }
    return nullptr;
  }
};

TEST_P(ControllerThroughOutputs, LaterControllersFollowTheEditedTable) {
  SetMasterVolume(127, false);
  gSyncFlags.store(uint8_t(gSyncFlags.load() | kSyncFlagMidiControl));
  gOutputs[1] = gOutputs[0];  // a second output on another channel: the table has two to walk
  gOutputs[1].slotChannel[0] = 9;
  gOutputs[0].slotChannel[0] = 0;  // the notes track's port and channel
  PrepareSchedulerAt(1);
  RunTicks(20);
  ASSERT_EQ(gOutputs[0].volume, 80) << "controller 7 at tick 10 went through output 0";
  ClearSent();
  GetParam().edit();
  // What the rule gives for controller 7 (value 90, tick 1800) and 10 (30,
  // tick 1900): an output's pan controller is asked before its volume one.
  struct Expected {
    uint8_t controller;
    uint8_t value;
    int32_t tick;
    const OutputChannel* output;
    bool isPan;
    bool sent;
  };
  Expected expected[2] = {{7, 90, 1800, nullptr, false, true}, {10, 30, 1900, nullptr, false, true}};
  for (Expected& x : expected) {
    x.output = MappingOutput(x.controller);
    x.isPan = x.output != nullptr && x.controller == x.output->panController;
    x.sent = x.output == nullptr || (x.output->flags & kOutputMadeByInit) != 0;
  }
  std::vector<int16_t> volumes;
  std::vector<uint8_t> pans;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    volumes.push_back(gOutputs[i].volume);
    pans.push_back(gOutputs[i].panReceived);
  }
  const OutputChannel* table = gOutputs;
  RunTicks(1930);
  ASSERT_EQ(gOutputs, table);
  std::vector<SentMessage> controllersSent;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    if (m.bytes[0] == 0xB0 && (m.bytes[1] == 7 || m.bytes[1] == 10)) controllersSent.push_back(m);
  }
  std::vector<SentMessage> wanted;
  for (const Expected& x : expected) {
    if (x.sent) wanted.push_back(M(x.tick, {0xB0, x.controller, x.value}));
  }
  EXPECT_EQ(controllersSent, wanted);
  for (const Expected& x : expected) {
    if (x.output == nullptr || !x.sent) continue;
    const auto i = size_t(x.output - gOutputs);
    if (x.isPan) {
      pans[i] = uint8_t(x.value | 0x80);
    } else {
      volumes[i] = x.value;
    }
  }
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    EXPECT_EQ(gOutputs[i].volume, volumes[size_t(i)]) << "output " << i;
    EXPECT_EQ(gOutputs[i].panReceived, pans[size_t(i)]) << "output " << i;
  }
  gSyncFlags.store(uint8_t(gSyncFlags.load() & ~kSyncFlagMidiControl));
}

const OutputEdit kOutputEdits[] = {
    {"Unchanged", [] {}},
    {"VolumeControllerMoved", [] { gOutputs[0].volumeController = 11; }},
    {"PanControllerIsTheVolumeOne", [] { gOutputs[0].panController = 7; }},
    {"ChannelMoved", [] { gOutputs[0].slotChannel[0] = 3; }},
    {"SlotZeroOff", [] { gOutputs[0].slotMask &= uint8_t(~0x01); }},
    {"LaterOutputTakesOverWithoutMidiControl",
     [] {
       gOutputs[0].slotChannel[0] = 3;
       gOutputs[1].slotChannel[0] = 0;
       gOutputs[1].flags = 0;
     }},
    {"TableGrownAndMoved",
     [] {
       OutputChannel copy = gOutputs[0];
       copy.flags = 0;
       gOutputs[0].slotChannel[0] = 3;
       for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(AddOutput(&copy), noErr);
     }},
    {"OutputsDeleted",
     [] {
       for (int32_t i = 0; i < gMainOutputCount; ++i) gOutputs[i].flags |= kOutputMarkedForDeletion;
       DeleteFlaggedOutputs(4);
       ASSERT_EQ(gMainOutputCount, 0);
     }},
};
INSTANTIATE_TEST_SUITE_P(Edits, ControllerThroughOutputs, ::testing::ValuesIn(kOutputEdits),
                         [](const ::testing::TestParamInfo<OutputEdit>& info) { return std::string(info.param.name); });

TEST_F(TickScheduler, EndOfPlayWithoutCycleStops) {
  gEngineEvents.store(0);
  gCycleOn = 0;
  PrepareSchedulerAt(1);
  gMidiTimer.endTick.store(50);
  RunTicks(49);
  EXPECT_FALSE(gEngineEvents.load() & kEngineEndReached);
  RunTicks(1);
  EXPECT_TRUE(gEngineEvents.load() & kEngineEndReached);
}

TEST_P(TickSchedulerWalks, CycleJumpsBackToTheSnapshot) {
  gEngineEvents.store(0);
  PrepareSchedulerAt(1);
  gMidiTimer.endTick.store(200);
  gLoopSnapshot = TbHandleNewZeroed(116 + 24 * kPlaybackTrackCount);
  ASSERT_NE(gLoopSnapshot, 0u);
  TakeLoopSnapshot(gCurrentSection, 1);
  gCycleOn = 1;
  RunTicks(199);
  std::vector<SentMessage> first = ChannelMessages(Sent(0));
  RunTicks(1);  // the end: back to tick 1, which runs at once
  const std::vector<SentMessage> after = ChannelMessages(Sent(0));
  EXPECT_TRUE(gEngineEvents.load() & kEngineCycleJump);
  EXPECT_EQ(gTickCount.load(), 1);
  EXPECT_EQ(gCyclePassCount.load(), 1);
  // The zero-length note of tick 193 ends at the jump, then tick 1 plays.
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0], M(200, {0x90, 65, 0}));
  EXPECT_EQ(after[after.size() - 3], M(1, {0x90, 60, 100}));
  EXPECT_EQ(after[after.size() - 2], M(1, {0x90, 64, 90}));
  EXPECT_EQ(after.back(), M(1, {0xC2, 7}));
  RunTicks(199);  // ticks 2..199 again, then the next jump: the same as the first jump
  const std::vector<SentMessage> second = ChannelMessages(Sent(0));
  ASSERT_EQ(second.size(), first.size() + 1);
  EXPECT_TRUE(std::equal(first.begin() + 3, first.end(), second.begin()));
  EXPECT_TRUE(std::equal(after.begin(), after.end(), second.end() - 4));
  EXPECT_EQ(gCyclePassCount.load(), 2);
  TbHandleDispose(gLoopSnapshot);
  gLoopSnapshot = 0;
  gCycleOn = 0;
}

// The timer in internal play: no MIDI clock during the count-in, the click
// on its beats, then Start and one clock every 16 ticks.
TEST_F(TickScheduler, MidiClockEverySixteenTicksAndNoneDuringCountIn) {
  gMidiSetup.syncOutputs[0].handle = handles_[1];
  for (int32_t i = 1; i < kMidiSyncOutputs; ++i) gMidiSetup.syncOutputs[i].handle = kNoMidiHandle;
  gSyncSend.store(SendShortToAllPorts);
  gClickSend.store(SendShortToPortIndex);
  gClickPort.store(1);
  gClickSettings.bar = {0x99, 75, 40, 127};
  gClickSettings.beat = {0x99, 85, 40, 40};
  gCountInTickHook.store(PlayMidiClick);
  gPlayTickHook.store(nullptr);
  gCountInBars.store(1);
  gCountInWait.store(0);
  PrepareSchedulerAt(1);
  gPlayChainStart.store(nullptr);  // only the clock and the click
  gSendSongPosition = 0;
  SetSongPositionForStart(0, 0);
  gPlayStartTick = 1;
  MmTimerSetManual(true);
  SetEngineTempo(1200);
  InstallCountIn();
  StartMidiTimer(0, int32_t(kClockModeInternalPlay));
  MmTimerStep(3000);
  StopMidiTimer();
  MmTimerSetManual(false);
  gCountInTickHook.store(nullptr);
  gSyncSend.store(SendNothing);
  const std::vector<SentMessage> sent = Sent(1);
  size_t start = 0;
  while (start < sent.size() && sent[start].bytes[0] != 0xFA) ++start;
  ASSERT_LT(start, sent.size()) << "no Start";
  std::vector<int32_t> clicks;
  for (size_t i = 0; i < start; ++i) {
    EXPECT_NE(sent[i].bytes[0], 0xF8) << "clock during the count-in";
    if (sent[i].bytes[0] == 0x99 && sent[i].bytes[2] != 0) clicks.push_back(sent[i].bytes[1]);
  }
  EXPECT_EQ(clicks, (std::vector<int32_t>{75, 85, 85, 85}));
  std::vector<int32_t> clockTicks;
  for (size_t i = start; i < sent.size(); ++i) {
    if (sent[i].bytes[0] == 0xF8) clockTicks.push_back(sent[i].tick);
  }
  ASSERT_GE(clockTicks.size(), 10u);
  for (size_t i = 1; i < clockTicks.size(); ++i) EXPECT_EQ(clockTicks[i] - clockTicks[i - 1], 16) << i;
}

TEST_F(TickScheduler, SongPositionPointerAndContinue) {
  gMidiSetup.syncOutputs[0].handle = handles_[1];
  for (int32_t i = 1; i < kMidiSyncOutputs; ++i) gMidiSetup.syncOutputs[i].handle = kNoMidiHandle;
  gSyncSend.store(SendShortToAllPorts);
  gSendSongPosition = 1;
  ClearSent();
  // 10 ticks past sixteenth 130: the next one, 86 ticks on, whose clock
  // goes out in the step after its tick.
  SetSongPositionForStart(130, 10);
  EXPECT_EQ(gMidiClockStartCountdown.load(), 96 - 10 + 1);
  SendStartOrContinue();
  EXPECT_EQ(gMidiClockCountdown.load(), 87);
  const std::vector<SentMessage> sent = Sent(1);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes, (Bytes{0xF2, 131 & 0x7F, 131 >> 7}));
  EXPECT_EQ(sent[1].bytes, Bytes{0xFB});
  gSendSongPosition = 0;
  SetSongPositionForStart(17, 0);  // clock starts at the next whole note
  EXPECT_EQ(gMidiClockStartCountdown.load(), (16 - 1) * 96 + 1);
  SendStartOrContinue();
  EXPECT_EQ(Sent(1), std::vector<SentMessage>{M(gTickCount.load(), {0xFA})});
  gSyncSend.store(SendNothing);
}

}  // namespace
