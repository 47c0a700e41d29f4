// The song played to the loopback after Quantize and Transpose: the notes
// track's note-ons arrive at the grid positions and with the pitches the
// rules give, computed here (nearest multiple of the grid from the bar's
// start, halves later; the pitch raised by the semitones); the notes after
// the range play as they were. The clock is stepped on this thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/quantize.h"
#include "commands/transpose.h"
#include "model/selection.h"
#include "model/undo_store.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kGrid = 96;
constexpr int32_t kNoteLength = 20;
constexpr int32_t kRaise = 2;
constexpr int32_t kMaxPeriods = 40000;

struct Sounded {
  int32_t tick;
  int32_t pitch;
  bool operator==(const Sounded& o) const { return tick == o.tick && pitch == o.pitch; }
  bool operator<(const Sounded& o) const { return tick != o.tick ? tick < o.tick : pitch < o.pitch; }
};
std::ostream& operator<<(std::ostream& out, const Sounded& s) { return out << s.pitch << "@" << s.tick; }

class TimeCommandsPlayback : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    InstallTrackFilters();
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TransportSong::TearDown();
  }
};

TEST_F(TimeCommandsPlayback, TheQuantizedAndTransposedNotesSoundWhereTheRulesPutThem) {
  const std::vector<Sounded> given = {{5, 60}, {50, 61}, {140, 62}, {301, 63}, {700, 64}, {1500, 65}, {3100, 66}};
  SetCurrentTrackIndex(kNotesTrack);
  DisposeHandleAndClear(&gCurrentTrack->eventList);
  std::vector<std::vector<uint8_t>> records;
  for (const Sounded& s : given) records.push_back(NoteRecord(s.tick, 0x90, uint8_t(s.pitch), 100, kNoteLength));
  AttachList(records);
  SelectTrackRange(kNotesTrack, kNotesTrack);
  const int32_t rangeEnd = kBar3;
  SetRangeTicks(1, rangeEnd);

  QuantizeSettings s{};
  s.grid = kGrid;
  s.swing = kStraightSwing;
  s.strength = kFullStrength;
  s.flags = kQuantizeAttacks;
  RunQuantizeCommand(&s);
  TransposeBySemitones(-kRaise);

  std::vector<Sounded> expected;
  for (Sounded n : given) {
    if (n.tick < rangeEnd) {
      const int32_t bar = (n.tick - 1) / (4 * 384) * (4 * 384) + 1;
      const int32_t r = n.tick - bar;
      n.tick = bar + (r + kGrid / 2) / kGrid * kGrid;
      n.pitch += kRaise;
    }
    expected.push_back(n);
  }
  std::sort(expected.begin(), expected.end());

  ClearSent();
  LocateSongPosition(1);
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockUntilStopped(kMaxPeriods);
  SettleTransport();
  std::vector<Sounded> sounded;
  for (const SentMessage& m : Sent(0)) {
    if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] != 0) sounded.push_back({m.tick, m.bytes[1]});
  }
  std::sort(sounded.begin(), sounded.end());
  EXPECT_EQ(sounded, expected);
}

}  // namespace
