// Playing the song through the transport as the user interface does: a
// request bit, then service passes while the manual clock runs, in the tick
// domain of the loopback ports.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/message_journal.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/clock_start.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/sync/time_code_input.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/section_stack.h"
#include "model/track_event.h"
#include "platform/memory.h"

#include "tests/midi/playback_transport_fixture.h"

namespace {

// Microseconds from tick 1 to the tick through the song's tempo map.
double SongMicrosTo(int32_t tick) {
  const double tick120 = 60e6 / (120.0 * 384);
  const double tick90 = 60e6 / (90.0 * 384);
  const int32_t fast = std::min(tick, kBar3) - 1;
  const int32_t slow = tick > kBar3 ? tick - kBar3 : 0;
  return fast * tick120 + slow * tick90;
}

constexpr int32_t kDenseTrackCount = 1024;
constexpr int32_t kDenseNotesPerTrack = 100;
constexpr int32_t kDenseNoteStep = 4;
constexpr uint16_t kDenseNoteLength = 24;
constexpr uint8_t kDenseFirstChannel = 8;

using NoteKey = std::tuple<int, int, int>;  // channel, pitch, tick

}  // namespace

class PlaybackTransport : public TransportSong {
 protected:
  // Tracks up to `count` on port 1, channels 8 to 15: a note every 4 ticks
  // from tick 1, each held 24 ticks, so every track keeps six notes
  // sounding (on six pitches) and the song six per track at once.
  void AddDenseTracks(int32_t count) {
    for (int32_t i = kPlaybackTrackCount; i < count; ++i) {
      ASSERT_EQ(AppendTrack(kTrackRecordSize), 0);
      const auto channel = uint8_t(kDenseFirstChannel + i % 8);
      OwnTrack(i, 1, channel);
      std::vector<std::vector<uint8_t>> notes;
      for (int32_t n = 0; n < kDenseNotesPerTrack; ++n) {
        notes.push_back(NoteRecord(1 + kDenseNoteStep * n, uint8_t(0x90 | channel), uint8_t(30 + n % 6), 100,
                                   kDenseNoteLength));
      }
      AttachList(notes);
    }
  }
  // Plays to the end, counting the dense tracks' note-ons and note-offs on
  // port 1 by channel, pitch and tick as they arrive (the port keeps only
  // its last few thousand messages).
  static void PlayCountingDenseNotes(std::map<NoteKey, int>* ons, std::map<NoteKey, int>* offs) {
    const auto collect = [&] {
      for (const SentMessage& m : ChannelMessages(Sent(1))) {
        if ((m.bytes[0] & 0x0F) < kDenseFirstChannel) continue;
        const NoteKey key{m.bytes[0] & 0x0F, m.bytes[1], m.tick};
        if (IsNoteOn(m)) ++(*ons)[key];
        if (IsNoteOff(m)) ++(*offs)[key];
      }
    };
    for (int32_t periods = 1; IsMidiClockPlaying() && periods < 40000; ++periods) {
      MmTimerStep(1);
      if (periods % 10 == 0) ServicePass();
      collect();
    }
    SettleTransport();
    collect();
  }
  // Starts the cue over ticks 1537 to 4609 cycling; after the second jump
  // cycling ends, so the third pass plays out and stops.
  static void PlayTheCueThreeTimes() {
    gCueStart = {1537, 0, 0.0f};
    gCueEnd = {4609, 0, 0.0f};
    gEngineEvents.store(kEngineCueCycling);
    gCycleHook.store([] {
      if (gCyclePassCount.load() >= 2) gCycleOn = 0;
    });
    Request(kTransportCue);
    ASSERT_TRUE(IsMidiClockPlaying());
  }
  static int32_t JournalEntriesStartingWith(const std::string& text) {
    int32_t found = 0;
    for (const auto& entry : MessageJournalEntries()) found += entry.text.rfind(text, 0) == 0 ? 1 : 0;
    return found;
  }
};

TEST_F(PlaybackTransport, EveryNoteOfAThousandDenseTracksSoundsAndEndsOnTime) {
  AddDenseTracks(kDenseTrackCount);
  Request(kTransportPlay);
  std::map<NoteKey, int> ons;
  std::map<NoteKey, int> offs;
  PlayCountingDenseNotes(&ons, &offs);
  int32_t sounded = 0;
  std::map<NoteKey, int> expectedOffs;
  for (const auto& [key, count] : ons) {
    sounded += count;
    expectedOffs[{std::get<0>(key), std::get<1>(key), std::get<2>(key) + kDenseNoteLength}] += count;
  }
  EXPECT_EQ(sounded, (kDenseTrackCount - kPlaybackTrackCount) * kDenseNotesPerTrack) << "no note is lost";
  EXPECT_EQ(offs, expectedOffs) << "each note-off 24 ticks after its note-on";
  EXPECT_EQ(JournalEntriesStartingWith("Too many notes sound at once"), 0);
}

TEST_F(PlaybackTransport, NotesLostForWantOfNodesAreReportedOnceAndThePoolGrowsAgain) {
  AddDenseTracks(64);
  Request(kTransportPlay);
  // Every node the prepared pool holds is taken by a note-off far ahead.
  int32_t taken = 0;
  while (QueueNoteOff(0x9F, 1, 64, 0, SendNothing, 0, 100000)) ++taken;
  EXPECT_GE(taken, 58 * 6) << "the pool was sized for the song";
  std::map<NoteKey, int> ons;
  std::map<NoteKey, int> offs;
  PlayCountingDenseNotes(&ons, &offs);
  FlushTimedEventsOf(0);
  int32_t sounded = 0;
  int32_t ended = 0;
  for (const auto& [key, count] : ons) sounded += count;
  for (const auto& [key, count] : offs) ended += count;
  EXPECT_LT(sounded, 58 * kDenseNotesPerTrack) << "the first notes found no node";
  EXPECT_GT(sounded, 0) << "the service pass gave the pool room again";
  EXPECT_EQ(ended, sounded) << "a note that sounds always ends";
  EXPECT_EQ(JournalEntriesStartingWith("Too many notes sound at once"), 1);
}

TEST_F(PlaybackTransport, PlayFromTheStartFollowsTheTempoMapAndStopsAtTheEnd) {
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  EXPECT_EQ(gPlaying, 1);
  const int32_t periods = RunClockUntilStopped(40000);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());

  // One period is 1 ms: the run lasted as long as the tempo map says.
  EXPECT_NEAR(periods, SongMicrosTo(kSongEnd) / 1000.0, 3.0);

  const auto sync = SyncMessages(Sent(1));
  ASSERT_FALSE(sync.empty());
  EXPECT_EQ(sync.front().bytes, std::vector<uint8_t>{kStartByte});
  EXPECT_EQ(sync.front().tick, 1);
  EXPECT_EQ(sync.back().bytes, std::vector<uint8_t>{kStopByte});
  EXPECT_EQ(sync.back().tick, kSongEnd);
  EXPECT_TRUE(OfStatus(sync, kSongPositionByte).empty());
  // MIDI clock: 24 per quarter, one every 16 ticks.
  const auto clocks = OfStatus(sync, kMidiClockByte);
  ASSERT_GE(clocks.size(), 2u);
  for (size_t i = 1; i < clocks.size(); ++i) EXPECT_EQ(clocks[i].tick - clocks[i - 1].tick, 16) << i;
  EXPECT_NEAR(double(clocks.size()), (kSongEnd - 1) / 16.0, 1.0);

  // After play: nothing changed in the document, and the song position is
  // where the engine stopped.
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_EQ(gSongPosition.tick, kSongEnd);
}

TEST_F(PlaybackTransport, EveryNoteThatSoundsEndsOnItsPort) {
  Request(kTransportPlay);
  RunClockUntilStopped(40000);
  SettleTransport();
  for (int32_t port : {0, 1}) {
    std::map<std::pair<int, int>, int> sounding;
    for (const SentMessage& m : ChannelMessages(Sent(port))) {
      const auto key = std::make_pair(m.bytes[0] & 0x0F, int(m.bytes.size() > 1 ? m.bytes[1] : 0));
      if (IsNoteOn(m)) ++sounding[key];
      if (IsNoteOff(m)) --sounding[key];
    }
    for (const auto& [key, count] : sounding) {
      EXPECT_EQ(count, 0) << "port " << port << " channel " << key.first << " note " << key.second;
    }
  }
}

TEST_F(PlaybackTransport, StartInsideTheSongSendsSongPositionThenContinue) {
  gSendSongPosition = 1;
  LocateSongPosition(kBar3);
  Request(kTransportPlay);
  RunClockUntilStopped(40000);
  SettleTransport();
  const auto sync = SyncMessages(Sent(1));
  ASSERT_GE(sync.size(), 3u);
  // Bar 3 is 32 sixteenths from the top.
  EXPECT_EQ(sync[0].bytes, (std::vector<uint8_t>{kSongPositionByte, 32, 0}));
  EXPECT_EQ(sync[1].bytes, std::vector<uint8_t>{kContinueByte});
  EXPECT_EQ(sync[1].tick, kBar3);
  EXPECT_EQ(sync.back().bytes, std::vector<uint8_t>{kStopByte});
  // Nothing before the start position sounds.
  for (const SentMessage& m : ChannelMessages(Sent(0))) EXPECT_GE(m.tick, kBar3) << m;
}

TEST_F(PlaybackTransport, StopInTheMiddleFlushesNotesThenSustainOffOnPlayedPortsThenStop) {
  // Port 1 stays unplayed: the tracks that send there are muted. So is the
  // SysEx, whose send completes on the device layer's own thread.
  for (int32_t index : {kOutputTrack, kLoopTrack, kSysexTrack}) TrackAt(index)->playFlags &= uint8_t(~kTrackAudible);
  Request(kTransportPlay);
  RunClockToTick(400);  // the note at 385 (384 ticks) sounds; the 0-length one at 193 too
  ASSERT_TRUE(IsMidiClockPlaying());
  const int32_t stopTick = gTickCount.load();
  ClearSent();

  Request(kTransportStop);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
  EXPECT_FALSE(IsMidiClockPlaying());

  const auto port0 = Sent(0);
  std::vector<std::vector<uint8_t>> bytes;
  for (const SentMessage& m : port0) {
    EXPECT_EQ(m.tick, stopTick) << m;
    bytes.push_back(m.bytes);
  }
  // The 0-length note ends at the flush, then the held note, then sustain off
  // on every channel of the played port.
  ASSERT_EQ(bytes.size(), 2u + 16u) << ::testing::PrintToString(port0);
  EXPECT_TRUE(IsNoteOff({0, bytes[0]}));
  EXPECT_EQ(bytes[0][1], 65);
  EXPECT_TRUE(IsNoteOff({0, bytes[1]}));
  EXPECT_EQ(bytes[1][1], 67);
  for (int32_t channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(bytes[size_t(2 + channel)], (std::vector<uint8_t>{uint8_t(0xB0 | channel), 64, 0}));
  }
  // Port 1 was never played: no sustain off there, only the Stop.
  const auto port1 = Sent(1);
  ASSERT_EQ(port1.size(), 1u);
  EXPECT_EQ(port1[0].bytes, std::vector<uint8_t>{kStopByte});

  // The song position is where the engine stopped; nothing changed.
  EXPECT_EQ(gSongPosition.tick, stopTick);
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(PlaybackTransport, PlayAfterTheLastBarRewindsToTheStart) {
  LocateSongPosition(kSongEnd);
  Request(kTransportPlay);
  MmTimerStep(1);
  EXPECT_LE(gTickCount.load(), 2);
}

TEST_F(PlaybackTransport, ClockErrorStopsPlaybackAndIsReportedOnce) {
  Request(kTransportPlay);
  RunClockToTick(200);
  // What the clock thread does when it falls too far behind.
  PostEngineError(47);
  PostEngineError(52);  // a later error never replaces the first
  EXPECT_EQ(gEngineError.load(), 47);
  ServicePass();
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
  EXPECT_EQ(gEngineError.load(), 0);
  const auto journal = MessageJournalEntries();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().text.rfind("Hard Disk too slow for playback.", 0), 0u) << journal.back().text;
}

TEST_F(PlaybackTransport, CueCyclesThreeTimesFlushingAtEveryJump) {
  // A note that still sounds when the cue ends: its note-off must come at
  // each jump, not a pass later.
  SetCurrentTrackIndex(kNotesTrack);
  const auto held = NoteRecord(4561, 0x90, 70, 90, 384);
  ASSERT_EQ(GrowTrackEvents(int32_t(held.size())), noErr);
  ASSERT_EQ(InsertEventBytes(4561, held.data(), int32_t(held.size())), noErr);
  ASSERT_NO_FATAL_FAILURE(PlayTheCueThreeTimes());
  RunClockUntilStopped(100000);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());

  const auto port0 = ChannelMessages(Sent(0));
  std::vector<int32_t> bar3Notes;
  std::vector<int32_t> heldOn;
  std::vector<int32_t> heldOff;
  for (const SentMessage& m : port0) {
    EXPECT_GE(m.tick, 1537) << m;
    EXPECT_LE(m.tick, 4609) << m;
    if (IsNoteOn(m) && m.bytes[1] == 69) bar3Notes.push_back(m.tick);
    if (IsNoteOn(m) && m.bytes[1] == 70) heldOn.push_back(m.tick);
    if (IsNoteOff(m) && m.bytes[1] == 70) heldOff.push_back(m.tick);
  }
  EXPECT_EQ(bar3Notes, (std::vector<int32_t>{kBar3, kBar3, kBar3}));
  EXPECT_EQ(heldOn, (std::vector<int32_t>{4561, 4561, 4561}));
  EXPECT_EQ(heldOff, (std::vector<int32_t>{4609, 4609, 4609}));
  EXPECT_EQ(gCyclePassCount.load(), 2);
}

// The cue's end passes while a note edit of a played track is open, and
// the edit then grows the list until its block moves. The jump back must
// leave the track to the edit: were it placed into the list again, the
// clock would walk the block the edit frees, through the position or the
// block its wake keeps. Once the edit ends, the inserted note sounds in
// every pass that follows, once each.
TEST_F(PlaybackTransport, ACycleJumpDuringANoteEditLeavesTheMovingListToTheEdit) {
  constexpr uint8_t kInsertedPitch = 33, kFillerPitch = 34;
  constexpr int32_t kInsertedAt = 2000, kFillerAt = 5000, kMostFillers = 4096;
  constexpr int32_t kStillEditingTo = 1900;
  SetCurrentTrackIndex(kNotesTrack);
  ASSERT_NO_FATAL_FAILURE(PlayTheCueThreeTimes());
  // Into the cue: the track's wake keeps its list's block.
  RunClockToTick(1600);
  Track* track = gCurrentTrack;
  BeginTrackEdit();
  for (int32_t guard = 0; gCyclePassCount.load() == 0 && IsMidiClockPlaying() && guard < 100000; ++guard) {
    MmTimerStep(1);
  }
  ASSERT_EQ(gCyclePassCount.load(), 1);
  EXPECT_NE(track->trackFlags & kTrackEditing, 0) << "the jump ended the edit's hold on the track";
  const uint8_t* before = EventBlockOf(track->eventList).start;
  const auto inserted = NoteRecord(kInsertedAt, 0x90, kInsertedPitch, 90, 10);
  ASSERT_EQ(GrowTrackEvents(int32_t(inserted.size())), noErr);
  ASSERT_EQ(InsertEventBytes(kInsertedAt, inserted.data(), int32_t(inserted.size())), noErr);
  // Notes after the cue, which no pass reaches, until the block moves.
  const auto filler = NoteRecord(kFillerAt, 0x90, kFillerPitch, 90, 10);
  for (int32_t n = 0; EventBlockOf(track->eventList).start == before && n < kMostFillers; ++n) {
    ASSERT_EQ(GrowTrackEvents(int32_t(filler.size())), noErr);
    ASSERT_EQ(InsertEventBytes(kFillerAt, filler.data(), int32_t(filler.size())), noErr);
  }
  ASSERT_NE(EventBlockOf(track->eventList).start, before) << "the list's block never moved";
  // The clock's steps while the edit is still open, past the track's next
  // event.
  RunClockToTick(kStillEditingTo);
  EndTrackEdit();
  ASSERT_LT(gTickCount.load(), kInsertedAt);
  RunClockUntilStopped(100000);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());

  std::vector<int32_t> insertedOn;
  for (const SentMessage& m : ChannelMessages(Sent(0))) {
    EXPECT_FALSE(IsNoteOn(m) && m.bytes[1] == kFillerPitch) << m;
    if (IsNoteOn(m) && m.bytes[1] == kInsertedPitch) insertedOn.push_back(m.tick);
  }
  EXPECT_EQ(insertedOn, (std::vector<int32_t>{kInsertedAt, kInsertedAt}));
}

// A subsection starts while a note edit of its track (a linked copy) is
// open. The start must leave the track to the edit: were it placed into
// its list, the clock would walk a list the user-interface thread is
// growing. The growth here comes while the clock sends its first message
// after the start, the moment an edit running beside it could move the
// block under the clock's walk of the track. Once the edit ends, the track
// finds its own tick from where the subsection started: the note the edit
// put at the subsection's tick 100 sounds once, at song tick 769 + 99.
namespace {
struct GrowthDuringASend {
  const Section* subsection = nullptr;  // grows once this one is linked
  bool done = false;
  bool moved = false;
};
GrowthDuringASend gGrowth;
constexpr uint8_t kSubsectionStatus = 0x94, kSubInsertedPitch = 81, kSubFillerPitch = 82;
constexpr int32_t kSubInsertedAt = 100, kSubFillerAt = 1400;  // the filler lies past the subsection's countdown

// The edit's work on the current track: a note at the subsection's tick
// 100, then fillers until the list's block moves.
void GrowTheEditedList() {
  gGrowth.done = true;
  const uint8_t* before = EventBlockOf(gCurrentTrack->eventList).start;
  NoteEvent note = {kSubInsertedAt, 0, kSubsectionStatus, kSubInsertedPitch, 90, 64, 0, 0, kEventLongMarker, 10};
  if (GrowTrackEvents(int32_t(sizeof note)) != noErr) return;
  if (InsertEventBytes(kSubInsertedAt, &note, int32_t(sizeof note)) != noErr) return;
  note.time = kSubFillerAt;
  note.pitch = kSubFillerPitch;
  for (int32_t n = 0; EventBlockOf(gCurrentTrack->eventList).start == before && n < 4096; ++n) {
    if (GrowTrackEvents(int32_t(sizeof note)) != noErr) return;
    if (InsertEventBytes(kSubFillerAt, &note, int32_t(sizeof note)) != noErr) return;
  }
  gGrowth.moved = EventBlockOf(gCurrentTrack->eventList).start != before;
}

int32_t TickGrowingOnceLinked() {
  if (!gGrowth.done && gGrowth.subsection != nullptr && (gGrowth.subsection->sectionFlags & kChainSectionLinked)) {
    GrowTheEditedList();
  }
  return gTickCount.load();
}
}  // namespace

TEST_F(PlaybackTransport, ASubsectionStartDuringANoteEditLeavesTheMovingListToTheEdit) {
  constexpr int32_t kStillEditingTo = 800;
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kSubsectionEventTick - 10);
  SetCurrentTrackIndex(kSubsectionTrack);
  const Handle subsection = TrackSubsectionRef(gCurrentTrack, 0)->section;
  PushCurrentSection();
  SetCurrentSection(subsection);
  RefreshCurrentTrack();
  SetCurrentTrackIndex(0);
  Track* track = gCurrentTrack;
  gGrowth = {gCurrentSection};
  MidiLoopbackSetTickSource(TickGrowingOnceLinked);
  BeginTrackEdit();
  RunClockToTick(kStillEditingTo);
  MidiLoopbackSetTickSource([] { return gTickCount.load(); });
  ASSERT_NE(gGrowth.subsection->sectionFlags & kChainSectionLinked, 0) << "the subsection started";
  EXPECT_NE(track->trackFlags & kTrackEditing, 0) << "the start ended the edit's hold on the track";
  if (!gGrowth.done) GrowTheEditedList();
  ASSERT_TRUE(gGrowth.moved) << "the list's block never moved";
  EndTrackEdit();
  PopCurrentSection();
  RefreshCurrentTrack();
  ASSERT_LT(gTickCount.load(), kSubsectionEventTick + kSubInsertedAt - 1);
  RunClockUntilStopped(100000);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());

  std::vector<int32_t> insertedOn;
  for (const SentMessage& m : ChannelMessages(Sent(1))) {
    if (m.bytes[0] != kSubsectionStatus || m.bytes[2] == 0) continue;
    EXPECT_NE(m.bytes[1], kSubFillerPitch) << m;
    if (m.bytes[1] == kSubInsertedPitch) insertedOn.push_back(m.tick);
  }
  EXPECT_EQ(insertedOn, (std::vector<int32_t>{kSubsectionEventTick + kSubInsertedAt - 1}));
}

// Play that starts inside a subsection's run places its tracks at their
// own tick, bars into the subsection when its SubSection event says so; a
// track of it sought again from the song tick (as an edit's end leaves it)
// finds that same tick: its tick at song tick T is T - 769 + 1 + c, so
// the note at its tick c + 100 sounds at song tick 868.
TEST_F(PlaybackTransport, PlayStartedInsideASubsectionLetsASeekFindItsTracksTick) {
  constexpr int32_t kBars = 2, kBarTicks = 1536, kOffset = kBars * kBarTicks;
  constexpr uint8_t kPitch = 83;
  SetCurrentTrackIndex(kSubsectionTrack);
  DisposeList(gCurrentTrack->eventList);
  AttachList({SubsectionRecord(kSubsectionEventTick, 0, kBars, kSubsectionLength)});
  auto* sub = static_cast<Section*>(TbHandleDeref(TrackSubsectionRef(gCurrentTrack, 0)->section));
  Track* subTrack = SectionFirstTrack(sub);
  std::vector<uint8_t> bytes = NoteRecord(kOffset + 100, kSubsectionStatus, kPitch, 90, 10);
  bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
  TbHandleDispose(subTrack->eventList);
  subTrack->eventList = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &subTrack->eventList, int32_t(bytes.size())), noErr);
  subTrack->eventBytes = int32_t(bytes.size());
  subTrack->endTick = kOffset + 1537;
  LocateSongPosition(800);
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(820);
  ASSERT_NE(sub->sectionFlags & kChainSectionLinked, 0) << "the subsection runs";
  subTrack->playStartTick = 0;
  subTrack->trackFlags |= kPlayReseek;
  RunClockUntilStopped(100000);
  SettleTransport();
  std::vector<int32_t> heard;
  for (const SentMessage& m : ChannelMessages(Sent(1))) {
    if (m.bytes[0] == kSubsectionStatus && m.bytes[1] == kPitch && m.bytes[2] != 0) heard.push_back(m.tick);
  }
  EXPECT_EQ(heard, std::vector<int32_t>{kSubsectionEventTick - 1 + 100});
}

TEST_F(PlaybackTransport, CueWithoutRangeShowsNoCue) {
  Request(kTransportCue);
  SettleTransport();
  EXPECT_FALSE(IsMidiClockPlaying());
  EXPECT_TRUE(TransportAtRest());
  const auto journal = MessageJournalEntries();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().text, "There is currently no cue.");
}

TEST_F(PlaybackTransport, ClickCountsOffOneBarBeforePlayStarts) {
  gCountOffMode = 1;
  gCountOffBarsBeforePlay = 1;
  gClickSettings.flags |= kClickOn;
  gClickSettings.deviceType = kDeviceTypeMidiPort;
  gClickSettings.port = 1;
  Request(kTransportPlay);
  RunClockToTick(1537);
  const auto port1 = Sent(1);
  // Before Start only the four clicks of the count-off bar (bar click first),
  // each ended; no MIDI clock during the count-off.
  std::vector<SentMessage> before;
  for (const SentMessage& m : port1) {
    if (m.bytes[0] == kStartByte) break;
    before.push_back(m);
  }
  ASSERT_LT(before.size(), port1.size()) << "Start was sent";
  EXPECT_TRUE(OfStatus(before, kMidiClockByte).empty());
  std::vector<SentMessage> clicks;
  for (const SentMessage& m : before) {
    if (IsNoteOn(m)) clicks.push_back(m);
  }
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_EQ(clicks[0].bytes[1], gClickSettings.bar.note);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(clicks[i].bytes[1], gClickSettings.beat.note) << i;
  // The song's first notes come after the count-off.
  const auto port0 = Sent(0);
  ASSERT_FALSE(port0.empty());
  // And the click goes on in play: one per beat of bar 1 at its first clock.
  std::vector<int32_t> playClicks;
  bool started = false;
  for (const SentMessage& m : port1) {
    if (m.bytes[0] == kStartByte) started = true;
    if (started && IsNoteOn(m) && (m.bytes[0] & 0x0F) == (gClickSettings.beat.status & 0x0F)) playClicks.push_back(m.tick);
  }
  ASSERT_GE(playClicks.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(playClicks.begin(), playClicks.begin() + 4),
            (std::vector<int32_t>{1, 385, 769, 1153}));
}

// Following the audio device, the clock merges the wakes of the ticks that
// have nothing to do into the wake of the next tick that has: every message
// still goes out in the very period (1 ms) its tick falls due in, computed
// here from the tempo (120.0 BPM at 384 clocks a quarter) the way a tick's
// length is kept, in whole microseconds and 1/65536 fractions carried into
// them. The device's position runs at the same pace, a fixed lead behind the
// clock's periods that leaves the follower nothing to catch up, so a merged
// tick that the clock forgot to count, or counted twice, would show as a
// catch-up or a wait at the end of the wake. Each message is kept with the
// period it was sent in and the tick it was sent at; the periods in which
// the clock ran at all are counted.
namespace {

constexpr int32_t kSparseTrackStep = 397;
constexpr uint16_t kSparseNoteLength = 37;
constexpr uint8_t kSparseChannel = 6;
constexpr int32_t kDeviceRate = 48000;
// The device position trails the period by a tick and half a period: the
// follower, asked before the step's tick runs, then finds it within half a
// period of the last tick run.
constexpr int64_t kDeviceLagMicros = 1800;
constexpr int32_t kLastCheckedTick = kBar3 - 100;  // before the tempo changes
constexpr int32_t kMostPeriods = 20000;  // 20 s of song

// A tick's length in 1/65536 us at a tempo in tenths of BPM.
int64_t TickLength65536(int32_t tempoTenths) { return int64_t(600000000) * 65536 / (int64_t(384) * tempoTenths); }

// The 1 ms period in which the step of each tick up to `last` falls due,
// by tick: the first step (tick 1) one whole tick length after the start,
// each later one a tick length after the one before.
std::vector<int32_t> DuePeriodsOfTicks(int32_t last) {
  std::vector<int32_t> periods(size_t(last) + 1, 0);
  const int64_t length = TickLength65536(1200);
  for (int32_t tick = 1; tick <= last; ++tick) {
    const int64_t micros = length / 65536 + (tick - 1) * length / 65536;
    periods[size_t(tick)] = int32_t((micros + 999) / 1000);
  }
  return periods;
}

bool AudioClockAvailable() { return true; }

}  // namespace

// The sparse song played following the device: a note every 397 ticks from
// tick 1, each held 37 ticks.
class FollowingTheDevice : public PlaybackTransport {
 protected:
  struct Stamped {
    int32_t period;
    int32_t tick;
    std::vector<uint8_t> bytes;
  };
  struct Played {
    std::vector<Stamped> sent;
    int32_t wakes = 0;
    int32_t lastTick = 0;
  };

  void SetUp() override {
    PlaybackTransport::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(AppendTrack(kTrackRecordSize), 0);
    OwnTrack(kPlaybackTrackCount, 1, kSparseChannel);
    std::vector<std::vector<uint8_t>> notes;
    for (int32_t tick = 1; tick < kLastCheckedTick; tick += kSparseTrackStep) {
      notes.push_back(NoteRecord(tick, uint8_t(0x90 | kSparseChannel), 50, 90, kSparseNoteLength));
      sparseTicks_.push_back(tick);
    }
    AttachList(notes);
    hooks_ = gAudioEngine;
    gAudioEngine.ActiveDriverHasClock = AudioClockAvailable;
    gAudioEngine.AnyTrackNeedsAudioEngine = AudioClockAvailable;
  }
  void TearDown() override {
    gAudioClock.sampleRate.store(0.0f);
    gAudioEngine = hooks_;
    SetSyncMode(kSyncInternal);
    PlaybackTransport::TearDown();
  }

  // Plays from `start` until the engine reaches `until` (or play ends),
  // the device's position starting at 0 with the play, by the transport
  // request given: each message kept with the period it was sent in and
  // the tick it was sent at.
  // A device that hands its frames over a block of `blockPeriods` periods
  // at a time (as JACK does) moves its position only at each block's end.
  static Played PlayFrom(int32_t start, int32_t until, uint32_t request = kTransportPlay, int32_t blockPeriods = 1) {
    Played played;
    LocateSongPosition(start);
    gAudioClock.sampleRate.store(float(kDeviceRate));
    gAudioClock.samplePosition.store(0);
    Request(request);
    EXPECT_TRUE(IsMidiClockPlaying());
    EXPECT_EQ(gMidiTimer.syncTickHandler.load(), AudioClockSyncHandler) << "the song follows the device";
    UpdateClockStartGates();  // the device's pre-roll is over at once
    // Short messages reach the loopback port as they are sent: what a port
    // holds after a period was sent in it (period 0: by the service pass).
    const auto collect = [&](int32_t period) {
      for (int32_t port = 0; port < 2; ++port) {
        for (const SentMessage& m : Sent(port)) played.sent.push_back({period, m.tick, m.bytes});
      }
    };
    int32_t lastTick = gTickCount.load();
    // Bounded: a play that never ends fails the test instead of hanging it.
    int32_t period = 1;
    for (; IsMidiClockPlaying() && gTickCount.load() < until && period < kMostPeriods; ++period) {
      const int64_t micros = std::max<int64_t>(int64_t(period / blockPeriods * blockPeriods) * 1000 - kDeviceLagMicros, 0);
      gAudioClock.samplePosition.store(micros * kDeviceRate / 1000000);
      collect(0);
      MmTimerStep(1);
      collect(period);
      if (gTickCount.load() != lastTick) ++played.wakes;
      lastTick = gTickCount.load();
      if (period % 10 == 0) ServicePass();
    }
    played.lastTick = lastTick;
    EXPECT_LT(period, kMostPeriods) << "the play did not end";
    Request(kTransportStop);
    SettleTransport();
    collect(0);
    gAudioClock.sampleRate.store(0.0f);
    return played;
  }

  // Every message of a play from `start` went out in the period its step
  // falls due in, and every note of the sparse track from the start on
  // sounded; the ticks run, counted from the start.
  void ExpectEachMessageInItsPeriod(const Played& played, int32_t start) {
    const int32_t steps = played.lastTick - start + 1;
    const std::vector<int32_t> duePeriod = DuePeriodsOfTicks(steps);
    int32_t checked = 0;
    std::vector<int32_t> sparseOns;
    for (const Stamped& m : played.sent) {
      // Sent by the service pass, or a SysEx its output's worker sends later.
      if (m.period == 0 || m.bytes.empty() || m.bytes[0] == 0xF0) continue;
      ++checked;
      // Following a device, play starts without a count-in step: the first
      // step advances the song from the start tick, so step k runs the
      // start's tick + k - 1 and sends at the tick after it.
      const int32_t step = m.tick - start;
      ASSERT_GE(step, 1);
      ASSERT_LE(step, steps);
      EXPECT_EQ(m.period, duePeriod[size_t(step)]) << "tick " << m.tick << ", status " << int(m.bytes[0]);
      if (m.bytes.size() == 3 && m.bytes[0] == (0x90 | kSparseChannel) && m.bytes[2] != 0) {
        sparseOns.push_back(m.tick - 1);
      }
    }
    std::vector<int32_t> due;
    for (int32_t tick : sparseTicks_) {
      if (tick >= start && tick < played.lastTick) due.push_back(tick);
    }
    EXPECT_EQ(sparseOns, due) << "every note of the sparse track from the start sounds";
    ASSERT_FALSE(due.empty());
    EXPECT_GE(size_t(checked), 2 * due.size()) << "the notes and their ends were all checked";
  }

  std::vector<int32_t> sparseTicks_;
  AudioEngineHooks hooks_{};
};

// A cue that cycles while the song follows the device: the device counts
// on through each jump back, so each pass lasts the cue's length and its
// messages go out in the periods that follow on from the pass before. A
// follower that took the jump for a device far ahead would race through
// the next pass; one that took it for a device behind would wait.
TEST_F(FollowingTheDevice, EachPassOfACycledCueFollowsOnFromThePassBefore) {
  constexpr int32_t kCueStart = 200;
  constexpr int32_t kCueEnd = 1400;
  constexpr int32_t kPasses = 3;
  gCueStart = {kCueStart, 0, 0.0f};
  gCueEnd = {kCueEnd, 0, 0.0f};
  gEngineEvents.store(kEngineCueCycling);
  // After the second jump cycling ends: the third pass plays out and stops.
  gCycleHook.store([] {
    if (gCyclePassCount.load() >= kPasses - 1) gCycleOn = 0;
  });
  const Played played = PlayFrom(kCueStart, INT32_MAX, kTransportCue);
  EXPECT_EQ(gCyclePassCount.load(), kPasses - 1);
  // A pass lasts the ticks from the cue's start to its end; the steps of
  // the passes follow on, so a message sent at tick t of pass p falls due
  // at step p * length + t - start (the first pass as a play from the
  // start).
  const int32_t length = kCueEnd - kCueStart;
  const std::vector<int32_t> duePeriod = DuePeriodsOfTicks(kPasses * length + 1);
  int32_t pass = 0;
  int32_t lastTick = 0;
  std::vector<std::vector<int32_t>> sparseOns(kPasses);
  int32_t checked = 0;
  for (const Stamped& m : played.sent) {
    if (m.period == 0 || m.bytes.empty() || m.bytes[0] == 0xF0) continue;
    if (m.tick < lastTick) ++pass;
    lastTick = m.tick;
    ASSERT_LT(pass, kPasses) << "tick " << m.tick;
    const int32_t step = pass * length + m.tick - kCueStart;
    ASSERT_GE(step, 1) << "tick " << m.tick;
    ASSERT_LT(size_t(step), duePeriod.size()) << "tick " << m.tick;
    ++checked;
    EXPECT_EQ(m.period, duePeriod[size_t(step)])
        << "pass " << pass << ", tick " << m.tick << ", status " << int(m.bytes[0]);
    // The first pass sends at the tick after (as a play from the start);
    // the passes after a jump, as a cue on the program's own clock, at the
    // note's own tick.
    if (m.bytes.size() == 3 && m.bytes[0] == (0x90 | kSparseChannel) && m.bytes[2] != 0) {
      sparseOns[size_t(pass)].push_back(pass == 0 ? m.tick - 1 : m.tick);
    }
  }
  std::vector<int32_t> due;
  for (int32_t tick : sparseTicks_) {
    if (tick >= kCueStart && tick < kCueEnd) due.push_back(tick);
  }
  ASSERT_FALSE(due.empty());
  for (int32_t p = 0; p < kPasses; ++p) EXPECT_EQ(sparseOns[size_t(p)], due) << "pass " << p;
  EXPECT_GE(checked, kPasses * 2 * int32_t(due.size()));
}

TEST_F(FollowingTheDevice, ASparseSongSendsEveryMessageInItsTicksPeriodWhileTheClockWakesOnlyForWork) {
  const Played played = PlayFrom(1, kLastCheckedTick);
  ExpectEachMessageInItsPeriod(played, 1);
  // Where the clock woke once per tick (each tick of 1.3 ms in a period of
  // its own), it now wakes for the ticks with work.
  EXPECT_LT(played.wakes * 3, played.lastTick) << played.wakes << " wakes for " << played.lastTick << " ticks";
}

// A device that moves a block at a time leaves the clock ahead of it after
// each block's first periods. The clock may sleep through empty ticks then,
// but never sends a message before the period its step falls due in, nor
// more than two blocks after it (the first steps wait for the device's
// first block to be handed over).
TEST_F(FollowingTheDevice, ADeviceMovingABlockAtATimeNeverHasAMessageSentEarly) {
  constexpr int32_t kBlockPeriods = 5;
  const Played played = PlayFrom(1, kLastCheckedTick, kTransportPlay, kBlockPeriods);
  const int32_t steps = played.lastTick;
  const std::vector<int32_t> duePeriod = DuePeriodsOfTicks(steps);
  std::vector<int32_t> sparseOns;
  int32_t checked = 0;
  for (const Stamped& m : played.sent) {
    if (m.period == 0 || m.bytes.empty() || m.bytes[0] == 0xF0) continue;
    const int32_t step = m.tick - 1;
    ASSERT_GE(step, 1);
    ASSERT_LE(step, steps);
    ++checked;
    EXPECT_GE(m.period, duePeriod[size_t(step)]) << "early: tick " << m.tick << ", status " << int(m.bytes[0]);
    EXPECT_LE(m.period, duePeriod[size_t(step)] + 2 * kBlockPeriods + 1) << "late: tick " << m.tick;
    if (m.bytes.size() == 3 && m.bytes[0] == (0x90 | kSparseChannel) && m.bytes[2] != 0) sparseOns.push_back(m.tick - 1);
  }
  std::vector<int32_t> due;
  for (int32_t tick : sparseTicks_) {
    if (tick < played.lastTick) due.push_back(tick);
  }
  ASSERT_FALSE(due.empty());
  EXPECT_EQ(sparseOns, due);
  EXPECT_GE(size_t(checked), 2 * due.size());
}

// A note inserted a few ticks ahead of the clock while it sleeps through
// the sparse track's empty ticks: the edit's end cuts the sleep short, so
// the note goes out in the period its step falls due, not in the period the
// sleep was to end in.
TEST_F(FollowingTheDevice, ANoteInsertedWhileTheClockSleepsThroughEmptyTicksGoesOutInItsPeriod) {
  constexpr uint8_t kInsertedPitch = 51;
  constexpr int32_t kAhead = 4;
  LocateSongPosition(1);
  gAudioClock.sampleRate.store(float(kDeviceRate));
  gAudioClock.samplePosition.store(0);
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  ASSERT_EQ(gMidiTimer.syncTickHandler.load(), AudioClockSyncHandler);
  UpdateClockStartGates();
  std::vector<Stamped> sent;
  int32_t period = 1, insertedAt = 0;
  const auto step = [&] {
    const int64_t micros = std::max<int64_t>(int64_t(period) * 1000 - kDeviceLagMicros, 0);
    gAudioClock.samplePosition.store(micros * kDeviceRate / 1000000);
    for (int32_t port = 0; port < 2; ++port) Sent(port);
    MmTimerStep(1);
    for (int32_t port = 0; port < 2; ++port) {
      for (const SentMessage& m : Sent(port)) sent.push_back({period, m.tick, m.bytes});
    }
    ++period;
  };
  // Past the first note's end, until a period in which the clock ran no
  // tick: it sleeps through empty ones.
  int32_t last = gTickCount.load();
  for (; period < kMostPeriods && IsMidiClockPlaying(); last = gTickCount.load()) {
    step();
    if (last > 2 * kSparseNoteLength && gTickCount.load() == last) break;
  }
  ASSERT_TRUE(IsMidiClockPlaying());
  insertedAt = gTickCount.load() + kAhead;
  ASSERT_LT(insertedAt + 20, kSparseTrackStep) << "the sleep lies between the sparse notes";
  SetCurrentTrackIndex(kPlaybackTrackCount);
  BeginTrackEdit();
  const auto record = NoteRecord(insertedAt, uint8_t(0x90 | kSparseChannel), kInsertedPitch, 90, 10);
  ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
  ASSERT_EQ(InsertEventBytes(insertedAt, record.data(), int32_t(record.size())), noErr);
  EndTrackEdit();
  while (period < kMostPeriods && IsMidiClockPlaying() && gTickCount.load() < insertedAt + 20) step();
  Request(kTransportStop);
  SettleTransport();
  gAudioClock.sampleRate.store(0.0f);

  const std::vector<int32_t> duePeriod = DuePeriodsOfTicks(insertedAt + 20);
  int32_t found = 0;
  for (const Stamped& m : sent) {
    if (m.bytes.size() != 3 || m.bytes[0] != (0x90 | kSparseChannel) || m.bytes[1] != kInsertedPitch || m.bytes[2] == 0)
      continue;
    ++found;
    // Following a device from tick 1, step k sends at tick k + 1.
    ASSERT_GE(m.tick, 2);
    EXPECT_EQ(m.period, duePeriod[size_t(m.tick - 1)]) << "tick " << m.tick;
  }
  EXPECT_EQ(found, 1) << "the inserted note at " << insertedAt;
}

// The sparse song on the program's own clock, whose timer sleeps through
// the empty ticks too. Beside the same play on a clock woken every period
// (each sleep cut short before the period), every message goes out in the
// same period at the same tick, and a stop asked midway through a sleep
// stops the song at the same tick: the ticks that fell due before the stop
// was asked still run, and none after it.
class SparseSongOnItsOwnClock : public FollowingTheDevice {
 protected:
  void SetUp() override {
    FollowingTheDevice::SetUp();
    if (HasFatalFailure()) return;
    gAudioEngine = hooks_;  // no device to follow
  }
  struct OwnPlay {
    std::vector<Stamped> sent;
    int32_t wakes = 0;
    int32_t stoppedAt = 0;
  };
  // Plays from tick 1 until the clock leaves play or `until` periods have
  // run; at `stopPeriod` the stop is asked (the request alone, as the
  // interface thread asks it) before that period is stepped.
  static OwnPlay Play(int32_t stopPeriod, int32_t until, bool everyPeriod) {
    OwnPlay played;
    LocateSongPosition(1);
    Request(kTransportPlay);
    EXPECT_EQ(gMidiTimer.mode.load(), kClockModeInternalPlay);
    const auto collect = [&](int32_t period) {
      for (int32_t port = 0; port < 2; ++port) {
        for (const SentMessage& m : Sent(port)) played.sent.push_back({period, m.tick, m.bytes});
      }
    };
    int32_t last = gTickCount.load();
    for (int32_t period = 1; period <= until && IsMidiClockPlaying(); ++period) {
      if (period == stopPeriod) SetTransportRequestBits(kTransportStop);
      collect(0);
      if (everyPeriod) CutClockSleep();
      MmTimerStep(1);
      collect(period);
      if (gTickCount.load() != last) ++played.wakes;
      last = gTickCount.load();
    }
    played.stoppedAt = gTickCount.load();
    Request(kTransportStop);
    SettleTransport();
    collect(0);
    return played;
  }
  // A SysEx goes out when its output's worker sends it, in a period of its
  // own choosing: the clock's messages are compared.
  static std::vector<Stamped> ClockSent(const OwnPlay& played) {
    std::vector<Stamped> out;
    for (const Stamped& m : played.sent) {
      if (!m.bytes.empty() && m.bytes[0] != 0xF0) out.push_back(m);
    }
    return out;
  }
  static void ExpectSame(const OwnPlay& merged, const OwnPlay& everyPeriod, int32_t stopPeriod) {
    EXPECT_EQ(merged.stoppedAt, everyPeriod.stoppedAt) << "stop asked before period " << stopPeriod;
    const std::vector<Stamped> mergedSent = ClockSent(merged);
    const std::vector<Stamped> everySent = ClockSent(everyPeriod);
    ASSERT_EQ(mergedSent.size(), everySent.size()) << "stop asked before period " << stopPeriod;
    for (size_t i = 0; i < mergedSent.size(); ++i) {
      const Stamped& a = mergedSent[i];
      const Stamped& b = everySent[i];
      EXPECT_TRUE(a.period == b.period && a.tick == b.tick && a.bytes == b.bytes)
          << "message " << i << ": period " << a.period << " / " << b.period << ", tick " << a.tick << " / "
          << b.tick;
    }
  }
};

TEST_F(SparseSongOnItsOwnClock, EachMessageGoesOutInThePeriodAClockWokenEveryPeriodSendsIt) {
  constexpr int32_t kPeriods = 2000;  // past the fourth note
  const OwnPlay merged = Play(kPeriods, kMostPeriods, false);
  const OwnPlay everyPeriod = Play(kPeriods, kMostPeriods, true);
  ExpectSame(merged, everyPeriod, kPeriods);
  ASSERT_GT(merged.stoppedAt, 3 * kSparseTrackStep);
  EXPECT_LT(merged.wakes * 3, merged.stoppedAt) << merged.wakes << " wakes for " << merged.stoppedAt << " ticks";
}

TEST_F(SparseSongOnItsOwnClock, AStopAskedWhileTheClockSleepsStopsAtTheTickAClockWokenEveryPeriodStopsAt) {
  // Between the first note's end and the second note: the clock sleeps
  // through 20 periods at a time, so most of these fall inside a sleep.
  for (int32_t stopPeriod = 290; stopPeriod <= 312; ++stopPeriod) {
    const OwnPlay merged = Play(stopPeriod, kMostPeriods, false);
    const OwnPlay everyPeriod = Play(stopPeriod, kMostPeriods, true);
    ExpectSame(merged, everyPeriod, stopPeriod);
    EXPECT_GT(merged.stoppedAt, 2 * kSparseNoteLength);
    EXPECT_LT(merged.stoppedAt, kSparseTrackStep);
  }
}

// A play measures the device from its own start: neither the elapsed time
// an earlier play left behind nor a start past tick 1 is taken for a device
// far ahead or behind, which would have the clock race to catch up or wait.
TEST_F(FollowingTheDevice, EachPlayOfTheProcessFollowsTheDeviceFromItsOwnStart) {
  struct Case {
    int32_t start;
    int32_t until;
  };
  const Case cases[] = {{1, 900}, {1000, kLastCheckedTick}, {1, 500}, {2500, kLastCheckedTick}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const Played played = PlayFrom(c.start, c.until);
    EXPECT_GE(played.lastTick, c.until);
    ExpectEachMessageInItsPeriod(played, c.start);
  }
}
