// The note tools editing a track while the song plays it: the MIDI clock
// cycles over bar 2 of the playback song on a thread of its own while this
// thread, as the user interface does, paints notes into the played track
// with the pencil and drags them with the arrow (each drag rebuilding the
// track's list at every move and once more as its undo step). What the
// loopback port receives on the track's channel must come from the list as
// it was or as it became, never from a list half written or freed, and the
// final list is played whole once the edits are over. Built with
// -DKESTEL_TSAN=ON this test is the ThreadSanitizer run of the tools'
// discipline towards the clock.
#include <atomic>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "midi/clock/tick_scheduler.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kRounds = 5;
constexpr uint8_t kPaintVelocity = 111;  // no note of the song has it
constexpr uint8_t kHighestVelocity = 127;
constexpr uint8_t kChannel1NoteOn = 0x90, kNoteOffKind = 0x80;
constexpr uint8_t kChannelNibble = 0x0F, kKindNibble = 0xF0;
constexpr uint8_t kFirstChannelStatus = 0x80, kFirstSystemStatus = 0xF0;
constexpr int32_t kGridPixels = kSixteenth >> EditorPanesWindow::kZoomLevel;
const int32_t kCueStart = BarStart(2), kCueEnd = BarStart(3);

using NoteKey = std::pair<int32_t, int32_t>;  // pitch, velocity

// The pitch a round paints on, two rows apart so that a note dragged one
// row down lands on a pitch no round paints.
uint8_t PaintedPitch(int32_t round) { return uint8_t(128 - (3 + 2 * round)); }

// The timer's thread stepping the clock period after period while it
// plays, until stopped (at the latest when the test leaves its scope).
class ClockThread {
 public:
  ClockThread()
      : thread_([this] {
          while (on_.load()) {
            if (IsMidiClockPlaying()) MmTimerStep(1);
            std::this_thread::yield();
          }
        }) {}
  ~ClockThread() { Stop(); }
  ClockThread(const ClockThread&) = delete;
  ClockThread& operator=(const ClockThread&) = delete;
  void Stop() {
    on_.store(false);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> on_{true};
  std::thread thread_;
};

}  // namespace

class PlayingNoteEdits : public TransportSong, public NoteToolsEditor {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenNoteToolsEditor());
    gStepVelocity = kPaintVelocity;
  }
  void TearDown() override {
    CloseNoteToolsEditor();
    TransportSong::TearDown();
  }

  // Track 0's notes and the statuses of its channel events.
  void ReadTrack(std::vector<NoteEvent>* notes, std::set<uint8_t>* statuses) {
    const EventBlock block = EventBlockOf(TrackAt(kNotesTrack)->eventList);
    ASSERT_NE(block.start, nullptr);
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
      const int32_t length = CheckedEventLength(e, block.end);
      ASSERT_GT(length, 0);
      if ((e->status & kKindNibble) == kEventKindNote) notes->push_back(*reinterpret_cast<const NoteEvent*>(e));
      if (statuses != nullptr && e->status >= kFirstChannelStatus && e->status < kFirstSystemStatus)
        statuses->insert(uint8_t(e->status & kKindNibble));
      e = EventAfter(e, length);
    }
  }

  // What port 0 received so far, kept before its log wraps.
  void Collect() {
    for (SentMessage& m : Sent(0)) played_.push_back(std::move(m));
  }

  std::vector<SentMessage> played_;
};

TEST_F(PlayingNoteEdits, PencilAndDragsWhileTheSongCyclesPlayOldOrNewNotesOnly) {
  std::vector<NoteEvent> songNotes;
  std::set<uint8_t> statuses;
  ASSERT_NO_FATAL_FAILURE(ReadTrack(&songNotes, &statuses));
  ASSERT_FALSE(songNotes.empty());
  statuses.insert(kNoteOffKind);
  std::set<NoteKey> known;
  for (const NoteEvent& n : songNotes) known.insert({n.pitch, n.velocity});

  // The cue cycles until the transport stops it.
  gCueStart = {kCueStart, 0, 0.0f};
  gCueEnd = {kCueEnd, 0, 0.0f};
  gEngineEvents.store(kEngineCueCycling);
  Request(kTransportCue);
  ASSERT_TRUE(IsMidiClockPlaying());
  ClockThread clock;

  SetCurrentTrackIndex(kNotesTrack);
  for (int32_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_TRUE(IsMidiClockPlaying());
    const uint8_t pitch = PaintedPitch(round);
    const int32_t first = kCueStart + round * kSixteenth;
    const int16_t x0 = int16_t(XOf(first) + 1), y = RowMiddle(0, pitch);
    // A run of four notes a sixteenth apart.
    SelectTool(kToolPencil);
    Press({x0, y}, {{int16_t(x0 + kGridPixels), y}, {int16_t(x0 + 2 * kGridPixels), y},
                    {int16_t(x0 + 3 * kGridPixels), y}});
    Collect();
    ServicePass();
    // Its first note two sixteenths later and a row down.
    SelectTool(kToolArrow);
    const int16_t x1 = int16_t(x0 + 2 * kGridPixels), y1 = RowMiddle(0, uint8_t(pitch - 1));
    Press({x0, y}, {{int16_t(x0 + kGridPixels), y}, {x1, y1}});
    Collect();
    ServicePass();
  }

  // The list as the edits left it, played through twice before the stop.
  std::vector<NoteEvent> after;
  ASSERT_NO_FATAL_FAILURE(ReadTrack(&after, nullptr));
  const size_t playedBefore = played_.size();
  const int32_t passes = gCyclePassCount.load();
  while (IsMidiClockPlaying() && gCyclePassCount.load() < passes + 2) {
    Collect();
    ServicePass();
    std::this_thread::yield();
  }
  Request(kTransportStop);
  SettleTransport();
  clock.Stop();
  Collect();
  EXPECT_TRUE(TransportAtRest());

  // Every round painted its run and moved its first note a row down.
  for (int32_t round = 0; round < kRounds; ++round) {
    const uint8_t pitch = PaintedPitch(round);
    int32_t painted = 0, moved = 0;
    for (const NoteEvent& n : after) {
      painted += n.pitch == pitch;
      moved += n.pitch == pitch - 1;
    }
    EXPECT_EQ(painted, 3) << "round " << round;
    EXPECT_EQ(moved, 1) << "round " << round;
  }

  // Channel 1 carries only what the track held before or after an edit.
  const auto isPaintedKey = [](int32_t pitch, int32_t velocity) {
    return pitch <= PaintedPitch(0) && pitch >= PaintedPitch(kRounds - 1) - 1 && velocity >= kPaintVelocity &&
           velocity <= kHighestVelocity;
  };
  std::set<NoteKey> playedAfter;
  for (size_t k = 0; k < played_.size(); ++k) {
    const SentMessage& m = played_[k];
    if (m.bytes.empty() || m.bytes[0] >= kFirstSystemStatus || (m.bytes[0] & kChannelNibble) != 0) continue;
    EXPECT_EQ(statuses.count(uint8_t(m.bytes[0] & kKindNibble)), 1u) << m;
    if (m.bytes[0] != kChannel1NoteOn || m.bytes.size() != 3 || m.bytes[2] == 0) continue;
    const NoteKey key{m.bytes[1], m.bytes[2]};
    EXPECT_TRUE(known.count(key) == 1 || isPaintedKey(key.first, key.second)) << m;
    if (k >= playedBefore) playedAfter.insert(key);
  }
  // The passes after the edits play the final list's notes of the cue.
  for (const NoteEvent& n : after) {
    if (n.time < kCueStart || n.time >= kCueEnd) continue;
    EXPECT_EQ(playedAfter.count({n.pitch, n.velocity}), 1u) << "pitch " << int(n.pitch) << " at " << n.time;
  }
}
