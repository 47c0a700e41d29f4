// MIDI chase over the fixture song: what each destination receives before
// the first note when play starts in the middle of the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ui_hooks.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/chase.h"
#include "model/event_list.h"
#include "platform/time.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

SentMessage M(int32_t tick, Bytes bytes) { return {tick, std::move(bytes)}; }

constexpr uint16_t kChaseEverything = kChaseOn | kChaseOnPlay | kChasePolyPressure | kChaseControllers |
                                      kChasePrograms | kChaseChannelPressure | kChasePitchBend;

class Chase : public PlaybackSong {
 protected:
  void SetUp() override {
    PlaybackSong::SetUp();
    gChaseOptions = kChaseEverything;
    gChaseSysexDelay = 0;
    gChaseControllerLow = gChaseControllerHigh = 0;
    gChaseEndTick = kChaseEndOpen;
    gChaseTimeOffset = 0;
  }
  void TearDown() override {
    DisposeChaseList();
    gChaseOptions = 0;
    ClearTransportRequestBits(kTransportRecordStart | kTransportPunch);
    PlaybackSong::TearDown();
  }

  // What playback start does for every track, then the chase itself.
  void ChaseAllTracksTo(int32_t tick) {
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
      ChaseTrack(tick, reinterpret_cast<TrackEvent*>(block.start), kChaseModePlay);
    }
    ChaseToPosition(0, false);
  }
};

// Starting at bar 3: the last program per channel, controllers and the pitch
// bend in time order, before the first note; notes are never chased.
TEST_F(Chase, StartAtBarThreeSendsTheStateInForceBeforeTheFirstNote) {
  PrepareSchedulerAt(3073);
  ChaseAllTracksTo(3073);
  RunTicks(1);
  const int32_t t = 3072;  // the chase runs before the first tick
  EXPECT_EQ(ChannelMessages(Sent(0)),
            (std::vector<SentMessage>{M(t, {0xC2, 7}), M(t, {0xB2, 1, 64}), M(t, {0xC0, 9}),
                                      M(t, {0xE0, 0x10, 0x50}), M(t, {0xB0, 7, 90}), M(t, {0xB0, 10, 30}),
                                      M(3073, {0x90, 69, 80})}));
  // The output's second destination on its own channel, before the looping
  // track's first note on that port.
  EXPECT_EQ(ChannelMessages(Sent(1)),
            (std::vector<SentMessage>{M(t, {0xC5, 7}), M(t, {0xB5, 1, 64}), M(3073, {0x93, 72, 100})}));
  SetCurrentTrackIndex(kNotesTrack);
  EXPECT_EQ(gCurrentTrack->program, 9);
  EXPECT_EQ(+gCurrentTrack->pitchBend, 0x10 | (0x50 << 7));
  EXPECT_EQ(GetOutputRecord(0)->shownProgram, 0x80 | 7);
}

TEST_F(Chase, ControllersGoInTimeOrder) {
  PrepareSchedulerAt(100);
  ChaseAllTracksTo(100);
  std::vector<SentMessage> track0;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    if ((m.bytes[0] & 0x0F) == 0) track0.push_back(m);
  }
  // Controller 10 at tick 5 before controller 7 at tick 10.
  EXPECT_EQ(track0, (std::vector<SentMessage>{M(99, {0xC0, 5}), M(99, {0xB0, 10, 20}), M(99, {0xB0, 7, 80})}));
}

TEST_F(Chase, EveryProgramWhenAllInstancesAreAsked) {
  gChaseOptions = kChaseOn | kChaseOnPlay | kChasePrograms | kChaseAllPrograms;
  PrepareSchedulerAt(3073);
  ChaseAllTracksTo(3073);
  std::vector<SentMessage> programs;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    if (m.bytes[0] == 0xC0) programs.push_back(m);
  }
  EXPECT_EQ(programs, (std::vector<SentMessage>{M(3072, {0xC0, 5}), M(3072, {0xC0, 9})}));
}

TEST_F(Chase, NothingIsSentWhenChaseIsOff) {
  for (uint16_t options : {uint16_t(0), uint16_t(kChaseEverything & ~kChaseOn),
                           uint16_t(kChaseOn | kChaseOnPlay)}) {
    gChaseOptions = options;
    PrepareSchedulerAt(3073);
    ChaseAllTracksTo(3073);
    EXPECT_TRUE(ChannelMessages(Sent(0)).empty()) << options;
    EXPECT_TRUE(ChannelMessages(Sent(1)).empty()) << options;
  }
}

TEST_F(Chase, OnRecordOnlyChasesArmedTracksWhenRecording) {
  gChaseOptions = uint16_t((kChaseEverything & ~kChaseOnPlay) | kChaseOnRecord);
  SetCurrentTrackIndex(kNotesTrack);
  gCurrentTrack->stateFlags |= kTrackStateArmed;
  PrepareSchedulerAt(3073);
  ChaseAllTracksTo(3073);
  EXPECT_TRUE(ChannelMessages(Sent(0)).empty());
  SetTransportRequestBits(kTransportRecordStart);
  ChaseAllTracksTo(3073);
  std::vector<SentMessage> sent = ChannelMessages(Sent(0));
  ASSERT_EQ(sent.size(), 4u);  // only the armed track
  EXPECT_EQ(sent[0].bytes, (Bytes{0xC0, 9}));
}

TEST_F(Chase, ChaseEndLeavesLaterEventsOut) {
  gChaseEndTick = 1750;
  PrepareSchedulerAt(3073);
  ChaseAllTracksTo(3073);
  std::vector<SentMessage> track0;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    if ((m.bytes[0] & 0x0F) == 0) track0.push_back(m);
  }
  EXPECT_EQ(track0, (std::vector<SentMessage>{M(3072, {0xB0, 10, 20}), M(3072, {0xB0, 7, 80}),
                                              M(3072, {0xC0, 9}), M(3072, {0xE0, 0x10, 0x50})}));
}

TEST_F(Chase, SysexBeforeThePositionIsSent) {
  gChaseOptions = kChaseOn | kChaseOnPlay | kChaseSysex;
  PrepareSchedulerAt(100);
  ChaseAllTracksTo(100);
  std::vector<SentMessage> sysex;
  for (int32_t waited = 0; waited < 2000 && sysex.empty(); waited += 10) {
    for (const SentMessage& m : Sent(0)) {
      if (m.bytes[0] == 0xF0) sysex.push_back(m);
    }
    if (sysex.empty()) TimeSleepMilliseconds(10);
  }
  ASSERT_EQ(sysex.size(), 1u);
  EXPECT_EQ(sysex[0].bytes, FixtureSysexBytes());
}

// A stop given while the progress window of a long SysEx opens ends the
// wait at once, and the window is closed again.
TEST_F(Chase, StopAsTheSysexProgressOpensEndsTheWaitAndClosesTheWindow) {
  gChaseOptions = kChaseOn | kChaseOnPlay | kChaseSysex;
  gChaseSysexDelay = 600;  // a wait of some 400 ms: long enough for a progress window
  static int begun, ended;
  begun = ended = 0;
  const UserInterfaceHooks saved = gUserInterface;
  gUserInterface.BeginProgressDefault = [](int16_t, int32_t, int64_t, int16_t) -> OSErr {
    ++begun;
    return kErrProgressStopped;
  };
  gUserInterface.UpdateProgress = [](int64_t) -> OSErr {
    ADD_FAILURE() << "the wait went on after the stop";
    return kErrProgressStopped;
  };
  gUserInterface.EndProgress = [] { ++ended; };
  PrepareSchedulerAt(100);
  ChaseAllTracksTo(100);
  gUserInterface = saved;
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(ended, 1) << "the progress window was left open";
}

TEST_F(Chase, ResetFirstCentresTheOutputsThatPlayed) {
  OutputChannel* out = GetOutputRecord(0);
  out->options |= kOutputPlayedByAudibleTrack;
  out->playReset = 0;  // not valid yet: becomes pressure, bend and the flag
  gChaseOptions = 0;
  PrepareSchedulerAt(1);
  ChaseToPosition(0, true);
  EXPECT_EQ(out->playReset, 0x83);
  EXPECT_EQ(ChannelMessages(Sent(0)), (std::vector<SentMessage>{M(0, {0xD2, 0}), M(0, {0xE2, 0, 64})}));
  EXPECT_EQ(ChannelMessages(Sent(1)), (std::vector<SentMessage>{M(0, {0xD5, 0}), M(0, {0xE5, 0, 64})}));
}

// A second data byte above 127 marks an event of one data byte: chased, it
// goes out exactly as playback sends it.
TEST_F(Chase, OneDataByteEventsAreChasedAsTheyPlay) {
  struct Case {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
  };
  const Case cases[] = {
      {0xB1, 21, 128},    // controller
      {0xB1, 22, 255},    // controller
      {0xE1, 0x10, 200},  // pitch bend
      {0xA1, 60, 130},    // poly pressure
  };
  constexpr int32_t kTick = 2400;
  SetCurrentTrackIndex(kTransposeTrack);
  for (const Case& c : cases) {
    const auto record = ShortRecord(kTick, c.status, c.data1, c.data2);
    ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
    ASSERT_EQ(InsertEventBytes(kTick, record.data(), int32_t(record.size())), noErr);
  }
  auto messageOf = [](const std::vector<SentMessage>& sent, const Case& c) {
    std::vector<Bytes> out;
    for (const SentMessage& m : sent) {
      if (m.bytes[0] == c.status && m.bytes.size() > 1 && m.bytes[1] == c.data1) out.push_back(m.bytes);
    }
    return out;
  };
  PrepareSchedulerAt(kTick + 1);
  ChaseAllTracksTo(kTick + 1);
  const std::vector<SentMessage> chased = ChannelMessages(Sent(0));
  PrepareSchedulerAt(kTick);
  RunTicks(1);
  const std::vector<SentMessage> played = ChannelMessages(Sent(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.status) << " " << int(c.data1) << " " << int(c.data2));
    const std::vector<Bytes> sentPlayed = messageOf(played, c);
    ASSERT_EQ(sentPlayed.size(), 1u);
    EXPECT_EQ(messageOf(chased, c), sentPlayed);
    // Status and first data byte, as the event stores them.
    EXPECT_EQ(sentPlayed[0][1], c.data1);
  }
}

TEST_F(Chase, DialogValuesRebuildTheOptions) {
  struct Case {
    ChaseDialogValues values;
    uint16_t options;
  };
  const Case cases[] = {
      {{{false, true, true, false, false, false}, false, true, false, 3, 1, 5},
       kChaseOn | kChaseOnPlay | kChaseOptionsSet | kChaseControllers | kChasePrograms},
      {{{false, false, false, false, false, false}, true, true, true, 0, 0, 0},
       kChaseOnPlay | kChaseOnRecord | kChaseOptionsSet | kChaseAllPrograms},
      {{{true, false, false, false, false, true}, false, false, false, 200, 0, 130},
       kChaseOptionsSet | kChasePolyPressure | kChaseSysex},
  };
  for (const Case& c : cases) {
    ChaseOptionsFromDialog(&c.values);
    EXPECT_EQ(gChaseOptions, c.options);
    ChaseDialogValues back{};
    ChaseOptionsToDialog(&back);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(back.types[i], c.values.types[i]);
    EXPECT_EQ(back.sysexDelay, std::clamp(c.values.sysexDelay, 0, 127));
    EXPECT_EQ(back.controllerHigh, std::clamp(c.values.controllerHigh, 0, 127));
  }
}

// Playing from a position through the transport with chase on: what lies
// before the position is chased and not played, what stands at it is played
// and not chased.
class ChasePlayback : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    gChaseOptions = kChaseEverything;
  }
  void TearDown() override {
    TransportSong::TearDown();
    gChaseOptions = 0;
  }

  static void AddToNotesTrack(const std::vector<uint8_t>& record) {
    SetCurrentTrackIndex(kNotesTrack);
    int32_t time = 0;
    std::memcpy(&time, record.data(), sizeof time);
    ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
    ASSERT_EQ(InsertEventBytes(time, record.data(), int32_t(record.size())), noErr);
  }

  // Plays from `position` for a few ticks; what port 0 received.
  std::vector<SentMessage> PlayFrom(int32_t position) {
    LocateSongPosition(position);
    ClearSent();
    Request(kTransportPlay);
    RunClockToTick(position + 50);
    Request(kTransportStop);
    SettleTransport();
    EXPECT_TRUE(TransportAtRest());
    return ChannelMessages(Sent(0));
  }
};

TEST_F(ChasePlayback, EventsJustBeforeThePositionAreChasedOnceAndThoseAtItPlayOnce) {
  constexpr int32_t kPosition = 2305;
  AddToNotesTrack(NoteRecord(kPosition - 1, 0x90, 40, 99, 10));
  AddToNotesTrack(ShortRecord(kPosition - 1, 0xB0, 11, 33));
  AddToNotesTrack(ShortRecord(kPosition, 0xB0, 12, 44));
  AddToNotesTrack(NoteRecord(kPosition, 0x90, 41, 98, 10));
  const std::vector<SentMessage> sent = PlayFrom(kPosition);
  std::vector<SentMessage> controller11;
  std::vector<SentMessage> controller12;
  std::vector<SentMessage> notesOn;
  for (const SentMessage& m : sent) {
    if (m.bytes[0] == 0xB0 && m.bytes[1] == 11) controller11.push_back(m);
    if (m.bytes[0] == 0xB0 && m.bytes[1] == 12) controller12.push_back(m);
    if (IsNoteOn(m)) notesOn.push_back(m);
  }
  // Chased before play began, never played.
  ASSERT_EQ(controller11.size(), 1u) << ::testing::PrintToString(sent);
  EXPECT_EQ(controller11[0].bytes, (Bytes{0xB0, 11, 33}));
  EXPECT_LT(controller11[0].tick, kPosition);
  // Played at the position, never chased.
  EXPECT_EQ(controller12, (std::vector<SentMessage>{M(kPosition, {0xB0, 12, 44})}));
  // The note before the position does not sound; the one at it does.
  EXPECT_EQ(notesOn, (std::vector<SentMessage>{M(kPosition, {0x90, 41, 98})}));
}

}  // namespace
