// Editing while playing: the clock plays the song to the loopback on a thread
// of its own (stepping the manual timer) while this thread, as the user
// interface does, inserts and deletes events of a playing track through the
// track-edit bracket. Every event must be sent exactly once (none lost, none
// twice), and a deleted one never. Built with -DKESTEL_TSAN=ON this test is
// the ThreadSanitizer run of the engine lock's discipline.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/engine_lock.h"
#include "midi/playback/edit_while_playing.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kEditSongEnd = kBar3;  // two bars of 4/4 at 120.0 BPM
constexpr int32_t kInsertAhead = 100;    // ticks ahead of the clock
constexpr int32_t kDeleteAhead = 50;
constexpr int32_t kMaxInserts = 900;
constexpr uint8_t kFirstInsertedVelocity = 101;  // the song's own notes stay below

using NoteKey = std::pair<int32_t, int32_t>;  // pitch, velocity

NoteKey InsertedKey(int32_t i) { return {i % 128, kFirstInsertedVelocity + (i / 128) % 27}; }

}  // namespace

class PlaybackEdit : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    gCurrentSection->sectionLength = kEditSongEnd;
    gCurrentSection->lastBarLow = 2;
    // Only notes play on port 0 (the SysEx send completes on the device
    // layer's own thread).
    TrackAt(kSysexTrack)->playFlags &= uint8_t(~kTrackAudible);
  }

  // The note-ons of channel 1 on port 0 by pitch and velocity.
  static std::map<NoteKey, int32_t> NotesOnChannel1(const std::vector<SentMessage>& sent) {
    std::map<NoteKey, int32_t> count;
    for (const SentMessage& m : sent) {
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] != 0) ++count[{m.bytes[1], m.bytes[2]}];
    }
    return count;
  }

  // The inserted note of `key` at the tick, or null.
  static TrackEvent* FindNote(int32_t tick, NoteKey key) {
    const EventBlock block = CurrentTrackEventBlock();
    for (TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
         e != nullptr && EventHeadInBlock(e, block.end) && e->time == tick;) {
      const auto* note = reinterpret_cast<const NoteEvent*>(e);
      if ((e->status & 0xF0) == 0x90 && note->pitch == key.first && note->velocity == key.second) return e;
      const int32_t length = CheckedEventLength(e, block.end);
      if (length <= 0) break;
      e = EventAfter(e, length);
    }
    return nullptr;
  }
};

// The clock stepped by hand on this thread, so that each interleaving of an
// edit with the clock is exact. The track's next event when the bracket
// opens lies far ahead (the song's note at 385, after ticks 97 and 193 have
// played): a note inserted before it, up to the tick the clock has reached,
// must still be sent once, on time when the clock did not pass it during the
// bracket, else at the first tick after the bracket closed (also when a
// second bracket opens and closes before that tick).
TEST_F(PlaybackEdit, NoteInsertedBeforeTheTracksNextEventIsSentOnce) {
  struct Case {
    int32_t openAt;       // the clock's tick when the bracket opens
    int32_t insertAt;     // the inserted note's tick
    int32_t clockInEdit;  // the tick the clock reaches while the bracket is open
    int32_t sentAt;
    bool reopen;          // a second, empty bracket before the clock's next tick
  };
  const Case cases[] = {
      {200, 300, 200, 300, false},  // well before the next event
      {200, 201, 200, 201, false},  // the very next tick
      {200, 384, 200, 384, false},  // just before the next event
      {200, 250, 260, 261, false},  // passed while the bracket was open: sent late
      {200, 250, 260, 261, true},   // still owed when the second bracket opens
      {385, 386, 385, 386, false},  // next event after the clock's own
  };
  const NoteKey key{30, kFirstInsertedVelocity};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "open at " << c.openAt << ", insert at " << c.insertAt << ", clock at "
                                    << c.clockInEdit << (c.reopen ? ", reopened" : ""));
    ClearSent();
    Request(kTransportPlay);
    ASSERT_TRUE(IsMidiClockPlaying());
    RunClockToTick(c.openAt);
    ASSERT_EQ(gTickCount.load(), c.openAt);
    SetCurrentTrackIndex(kNotesTrack);
    BeginTrackEdit();
    const auto record = NoteRecord(c.insertAt, 0x90, uint8_t(key.first), uint8_t(key.second), 10);
    ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
    ASSERT_EQ(InsertEventBytes(c.insertAt, record.data(), int32_t(record.size())), noErr);
    RunClockToTick(c.clockInEdit);
    EndTrackEdit();
    if (c.reopen) {
      BeginTrackEdit();
      EndTrackEdit();
    }
    RunClockToTick(kBar3 - 1);
    Request(kTransportStop);
    SettleTransport();
    ASSERT_TRUE(TransportAtRest());

    const std::vector<SentMessage> sent = Sent(0);
    std::vector<int32_t> sentAt;
    for (const SentMessage& m : sent) {
      if (IsNoteOn(m) && m.bytes[1] == key.first && m.bytes[2] == key.second) sentAt.push_back(m.tick);
    }
    EXPECT_EQ(sentAt, std::vector<int32_t>{c.sentAt});
    const NoteKey songNote{67, 50};  // the track's own next event
    EXPECT_EQ(NotesOnChannel1(sent)[songNote], 1);

    // The next case starts from the song as it was.
    gCurrentEvent = FindNote(c.insertAt, key);
    ASSERT_NE(gCurrentEvent, nullptr);
    DeleteCurrentEvent();
    TbHandleResize(gCurrentTrack->eventList, TbHandleSize(gCurrentTrack->eventList) - kLongEventSize);
    LocateSongPosition(1);
  }
}

TEST_F(PlaybackEdit, EventsInsertedAndDeletedWhilePlayingAreSentExactlyOnce) {
  // The song's own notes on the edited track, before the end.
  std::map<NoteKey, int32_t> expected = {{{60, 100}, 1}, {{64, 90}, 1}, {{62, 70}, 1}, {{65, 60}, 1}, {{67, 50}, 1}};

  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  std::atomic<bool> clockOn{true};
  // A track under edit is silent, and what fell due meanwhile goes out at the
  // first tick after the bracket. The song ending inside a bracket would
  // leave nothing to send it at, however slowly this thread is scheduled:
  // while a bracket is open the clock stops short of the last ticks (a step
  // runs at most three when it owes some), so that at least one tick follows
  // every bracket.
  std::mutex gate;
  bool editOpen = false;
  const auto setEditOpen = [&](bool open) {
    std::lock_guard<std::mutex> hold(gate);
    editOpen = open;
  };
  std::thread clock([&] {
    // Like the timer thread: one period, then the lock stays free until the
    // next one.
    while (clockOn.load()) {
      {
        std::lock_guard<std::mutex> hold(gate);
        if (IsMidiClockPlaying() && !(editOpen && gTickCount.load() >= kEditSongEnd - 4)) MmTimerStep(1);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });

  struct Inserted {
    int32_t tick;
    NoteKey key;
    bool deleted;
  };
  std::vector<Inserted> inserted;
  size_t nextDelete = 0;
  int32_t passes = 0;
  while (IsMidiClockPlaying()) {
    if (++passes % 8 == 0) ServicePass();
    SetCurrentTrackIndex(kNotesTrack);
    setEditOpen(true);
    BeginTrackEdit();
    const int32_t now = gTickCount.load();
    const int32_t tick = now + kInsertAhead + int32_t(inserted.size() * 37 % 200);
    if (int32_t(inserted.size()) < kMaxInserts && tick < kEditSongEnd - 1) {
      const NoteKey key = InsertedKey(int32_t(inserted.size()));
      const auto record = NoteRecord(tick, 0x90, uint8_t(key.first), uint8_t(key.second), 10);
      ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
      ASSERT_EQ(InsertEventBytes(tick, record.data(), int32_t(record.size())), noErr);
      inserted.push_back({tick, key, false});
    }
    // While notes are inserted, every third pass one still well ahead goes
    // again.
    if (passes % 3 == 0 && int32_t(inserted.size()) < kMaxInserts) {
      for (; nextDelete < inserted.size(); ++nextDelete) {
        Inserted& victim = inserted[nextDelete];
        if (victim.tick <= now + kDeleteAhead) continue;
        gCurrentEvent = FindNote(victim.tick, victim.key);
        ASSERT_NE(gCurrentEvent, nullptr);
        DeleteCurrentEvent();
        TbHandleResize(gCurrentTrack->eventList, TbHandleSize(gCurrentTrack->eventList) - kLongEventSize);
        victim.deleted = true;
        ++nextDelete;
        break;
      }
    }
    EndTrackEdit();
    setEditOpen(false);
  }
  SettleTransport();
  clockOn.store(false);
  clock.join();
  EXPECT_TRUE(TransportAtRest());

  int32_t deleted = 0;
  for (const Inserted& i : inserted) {
    if (i.deleted) {
      ++deleted;
      expected.emplace(i.key, 0);
    } else {
      ++expected[i.key];
    }
  }
  ASSERT_GT(inserted.size(), 10u);
  ASSERT_GT(deleted, 2);
  ASSERT_GT(int32_t(inserted.size()) - deleted, 2);
  // The song played to its end (no edit had to stop it).
  const auto sync = SyncMessages(Sent(1));
  ASSERT_FALSE(sync.empty());
  EXPECT_EQ(sync.back().bytes, std::vector<uint8_t>{kStopByte});
  EXPECT_EQ(sync.back().tick, kEditSongEnd);
  std::map<NoteKey, int32_t> sent = NotesOnChannel1(Sent(0));
  for (const auto& [key, count] : expected) {
    EXPECT_EQ(sent[key], count) << "note " << key.first << " velocity " << key.second;
  }
  for (const auto& [key, count] : sent) {
    EXPECT_TRUE(expected.count(key)) << "unexpected note " << key.first << " velocity " << key.second;
  }
}

// The clock's step holds the engine lock far longer than an edit will spin
// for it (a loaded machine): the edit gives up and stops play, and must
// then wait for that step to end before it moves the list, since the step
// may be walking that very list. A second thread holds the lock as the
// step does and walks the track's list until the edit has given up; the
// edit's insert, which reallocates the list, may only come after the
// release (under ASan or ThreadSanitizer a list moved under the walk is a
// use-after-free or a race).
TEST_F(PlaybackEdit, AnEditThatGivesUpOnTheClockWaitsForTheStepHoldingTheLock) {
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(200);
  SetCurrentTrackIndex(kNotesTrack);
  Track* track = gCurrentTrack;
  const uint32_t giveUps = gEditLockGiveUps.load();
  std::atomic<bool> holding{false}, editDone{false}, editDoneWhileHeld{false};
  std::atomic<int32_t> walked{0};
  std::thread step([&] {
    if (!TryAcquireSpinLock(&gEngineLock, kEngineOwnerTimer)) {
      ADD_FAILURE() << "the engine lock was not free";
      holding.store(true);
      return;
    }
    holding.store(true);
    // As a step re-seeking the track reads its list, over and over until the
    // edit has given up on the lock. Each read yields: where this thread and
    // the edit share one core, a read that spun out its time slice held each
    // of the edit's tries back a whole slice (minutes, not a second).
    int32_t found = 0;
    do {
      const EventBlock block = EventBlockOf(track->eventList);
      found += FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, 385) != nullptr;
      std::this_thread::yield();
    } while (gEditLockGiveUps.load() == giveUps);
    // The edit now stops play; the step still reads the list once more.
    const EventBlock block = EventBlockOf(track->eventList);
    found += FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, 385) != nullptr;
    walked.store(found);
    editDoneWhileHeld.store(editDone.load());
    ReleaseSpinLock(&gEngineLock);
  });
  while (!holding.load()) std::this_thread::yield();

  BeginTrackEdit();
  editDone.store(true);
  const NoteKey key{31, kFirstInsertedVelocity};
  const auto record = NoteRecord(300, 0x90, uint8_t(key.first), uint8_t(key.second), 10);
  ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
  ASSERT_EQ(InsertEventBytes(300, record.data(), int32_t(record.size())), noErr);
  EndTrackEdit();
  step.join();

  EXPECT_EQ(gEditLockGiveUps.load(), giveUps + 1);
  EXPECT_FALSE(editDoneWhileHeld.load()) << "the edit went on while the step held the lock";
  EXPECT_GE(walked.load(), 2);
  EXPECT_FALSE(IsMidiClockPlaying()) << "the edit that gave up did not stop play";
  EXPECT_NE(FindNote(300, key), nullptr);
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
}

// An edit made while this thread holds the engine lock already (inside
// another edit of what the clock walks): the clock is kept out, so the edit
// neither spins for the lock it holds nor stops play (spinning, it gave up
// and then waited for itself forever). The note it inserts plays once, on
// time, when the clock goes on.
TEST_F(PlaybackEdit, AnEditInsideOneHoldingTheLockKeepsPlaying) {
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(200);
  SetCurrentTrackIndex(kNotesTrack);
  const uint32_t giveUps = gEditLockGiveUps.load();
  const NoteKey key{32, kFirstInsertedVelocity};
  {
    const EngineEditScope outer;
    BeginTrackEdit();
    const auto record = NoteRecord(300, 0x90, uint8_t(key.first), uint8_t(key.second), 10);
    ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
    ASSERT_EQ(InsertEventBytes(300, record.data(), int32_t(record.size())), noErr);
    EndTrackEdit();
    EXPECT_TRUE(EngineLockHeldHere()) << "the inner edit released the outer one's lock";
  }
  EXPECT_EQ(gEditLockGiveUps.load(), giveUps);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kBar3 - 1);
  Request(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());
  std::vector<int32_t> sentAt;
  for (const SentMessage& m : Sent(0)) {
    if (IsNoteOn(m) && m.bytes[1] == key.first && m.bytes[2] == key.second) sentAt.push_back(m.tick);
  }
  EXPECT_EQ(sentAt, std::vector<int32_t>{300});
}
