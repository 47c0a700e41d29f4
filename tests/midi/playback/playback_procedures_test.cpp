// The play-procedure stack, the transport's request steps that start
// nothing, and the brackets of editing while playing, on the stopped song.
#include "core/pascal_strings.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/edit_while_playing.h"
#include "model/standin_windows.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

int32_t gCalls = 0;
void CountCall() { ++gCalls; }
void PopSelf() {
  ++gCalls;
  PopPlayProcedure();
}
// Runs the top procedure again from inside itself: the guard answers 1.
int32_t gInnerResult = -1;
void RunSelfAgain() {
  gInnerResult = RunPlayProcedure(false);
  PopPlayProcedure();
}

std::string LastMessage() {
  const auto journal = MessageJournalEntries();
  return journal.empty() ? std::string() : journal.back().text;
}

}  // namespace

class PlayProcedures : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    gCalls = 0;
  }
  void TearDown() override {
    TransportSong::TearDown();
    gPlayProcedures = {{nullptr}, 1};
  }
};

TEST_F(PlayProcedures, APushPastTheLastSlotShowsTheOverflowMessageAndLeavesTheStack) {
  for (int32_t i = 0; i < kPlayProcedureSlots; ++i) EXPECT_EQ(PushPlayProcedure(CountCall), 0);
  EXPECT_EQ(PushPlayProcedure(PopSelf), kMsgPlayProcedureOverflow);
  EXPECT_EQ(LastMessage(), "PushPlayProcedure Logic Error.");
  EXPECT_EQ(PlayProcedureCount(), kPlayProcedureSlots);
  EXPECT_EQ(TopPlayProcedure(), CountCall);
  gPlayProcedures = {{nullptr}, 1};  // these never pop themselves
}

TEST_F(PlayProcedures, APopOfTheEmptyStackShowsTheUnderflowMessageAndResetsIt) {
  PopPlayProcedure();
  EXPECT_EQ(LastMessage(), "PopPlayProcedure Logic Error.");
  EXPECT_EQ(PlayProcedureCount(), 0);
  EXPECT_EQ(TopPlayProcedure(), nullptr);
  // The empty stack's top is the sentinel: running it does nothing.
  EXPECT_EQ(RunPlayProcedure(true), 0);
}

TEST_F(PlayProcedures, RunningUnwindsTopFirstAndGuardsReentry) {
  PushPlayProcedure(PopSelf);
  PushPlayProcedure(RunSelfAgain);
  PushPlayProcedure(PopSelf);
  RunPlayProcedures();
  EXPECT_EQ(gCalls, 2);
  EXPECT_EQ(gInnerResult, 1);
  EXPECT_EQ(PlayProcedureCount(), 0);
}

TEST_F(PlayProcedures, RecordWithoutARecordTrackSaysSoAndStartsNothing) {
  gCurrentSection->recordTrack = 33;
  Request(kTransportPlay | kTransportRecordStart);
  EXPECT_EQ(LastMessage(), "No record track selected.");
  EXPECT_FALSE(IsMidiClockPlaying());
  EXPECT_EQ(gTransportRequest.load() & (kTransportRecordStart | kTransportPunch), 0u);
  // The play bit stays: the next pass has nothing left to apply.
  ServicePass();
  EXPECT_FALSE(IsMidiClockPlaying());
}

// With no song open, every way a record request reaches the transport (a
// remote control's record key sets the record bit alone, recording at once
// while playing, punch from the parent) is refused with the same message
// and leaves nothing to start.
TEST_F(PlayProcedures, RecordWithNoSongOpenSaysSoAndStartsNothing) {
  Section* const section = gCurrentSection;
  for (const uint32_t bits : {kTransportRecordStart, kTransportPlay | kTransportRecordStart,
                              kTransportPunch | kTransportFromParent}) {
    SCOPED_TRACE(bits);
    MessageJournalClear();
    gTransportRequest.store(0);
    gTransportState = 0;
    gCurrentSection = nullptr;
    Request(bits);
    gCurrentSection = section;
    EXPECT_EQ(LastMessage(), "No record track selected.");
    EXPECT_EQ(gTransportRequest.load() & (kTransportRecordStart | kTransportPunch), 0u);
    EXPECT_EQ(PlayProcedureCount(), 0);
    EXPECT_FALSE(IsMidiClockPlaying());
  }
  gTransportRequest.store(0);
  gTransportState = 0;
}

TEST_F(PlayProcedures, RecordWithPunchOnPlaysAndRecordsOnlyFromTheParentRequest) {
  gCurrentSection->recordTrack = 0;
  gTransportState = 0;
  SetTransportRequestBits(kTransportPlay | kTransportRecordStart | kTransportPunch);
  ProcessTransportRequests();
  EXPECT_TRUE(IsMidiClockPlaying());
  EXPECT_EQ(gTransportRequest.load() & kTransportRecordStart, 0u) << "punch records by itself";
  Request(kTransportStop);
  SettleTransport();
  EXPECT_FALSE(IsMidiClockPlaying());
}

TEST_F(PlayProcedures, PlayWithASectionOfLengthZeroEndsAtOnce) {
  gCurrentSection->sectionLength = 0;
  gConductorLoopLength.store(0);
  Request(kTransportPlay);
  EXPECT_EQ(gPlayEndTick, 1);
  RunClockUntilStopped(100);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
}

TEST_F(PlayProcedures, UpdateCycleFlagFollowsTheRequestAndTheLoopSwitches) {
  struct Case {
    uint32_t request;
    uint8_t events;
    uint8_t cycle;
  } cases[] = {
      {kTransportCue, kEngineCueCycling, 1},       {kTransportCue, 0, 0},
      {kTransportRecordStart, kEngineLoopRecording, 1}, {kTransportRecordStart, kEngineCueCycling, 0},
      {kTransportPlay, kEngineCueCycling | kEngineLoopRecording, 0},
  };
  for (const Case& c : cases) {
    gTransportRequest.store(c.request);
    gEngineEvents.store(c.events);
    UpdateCycleFlag();
    EXPECT_EQ(gCycleOn, c.cycle) << std::hex << c.request << " " << int(c.events);
  }
  gTransportRequest.store(0);
}

TEST_F(PlayProcedures, StopForAnEditWhenNothingPlaysKeepsPositionAndRequest) {
  LocateSongPosition(777);
  gTransportRequest.store(kTransportFixedTempo);
  StopPlaybackForEdit(0);
  EXPECT_EQ(gSongPosition.tick, 777);
  EXPECT_EQ(gTransportRequest.load(), kTransportFixedTempo);
  gTransportRequest.store(0);
}

TEST_F(PlayProcedures, StopForAnEditWhilePlayingStopsAndAsksToPlayOn) {
  Request(kTransportPlay);
  RunClockToTick(500);
  StopPlaybackForEdit(0);
  EXPECT_FALSE(IsMidiClockPlaying());
  EXPECT_EQ(gPlaying, 0);
  // The request is as it was, the applied bits are cleared: the next pass
  // starts play again from where it stopped.
  EXPECT_EQ(gTransportRequest.load(), kTransportPlay);
  EXPECT_EQ(gTransportState, 0);
  const int32_t stopped = gSongPosition.tick;
  EXPECT_GE(stopped, 500);
  ServicePass();
  EXPECT_TRUE(IsMidiClockPlaying());
  EXPECT_EQ(gPlayStartTick, stopped);
}

TEST_F(PlayProcedures, ATrackEditBracketWhileStoppedOnlyClearsTheEditBits) {
  SetCurrentTrackIndex(kNotesTrack);
  gCurrentTrack->trackFlags = kTrackEditing | kTrackEditPlaying | kTrackEditReseek;
  void* const before = LoadRunTimePointer(gCurrentTrack->playPointer);
  BeginTrackEdit();
  EXPECT_EQ(gCurrentTrack->trackFlags, kTrackEditReseek);
  EndTrackEdit();
  EXPECT_EQ(gCurrentTrack->trackFlags, kTrackEditReseek);
  EXPECT_EQ(LoadRunTimePointer(gCurrentTrack->playPointer), before);
}

TEST_F(PlayProcedures, TheTrackWindowTitleNamesTheSection) {
  static constexpr auto kName = PStringLiteral("Verse");
  std::memcpy(gCurrentSection->name, kName, sizeof kName);
  SetTrackWindowTitle();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gTracksWindowTitle + 1), gTracksWindowTitle[0]),
            "Sect 1:Verse");
}
